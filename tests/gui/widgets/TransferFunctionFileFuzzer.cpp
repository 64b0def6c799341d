// Fuzz driver of the transfer-function file's reader, through the editor of
// a volume tab: the input is the file the editor loads. A refused file must
// leave the curves as they were and send no table. An accepted one sends
// four tables and leaves four curves of the counts the file gives, every
// point finite and on its strip, the last table the one those curves make;
// and the curves read, saved again, must load.

#include "GradientEditor.h"
#include "ShadeWidget.h"
#include "TransferFunctionFile.h"

#include <QApplication>
#include <QLayout>
#include <QLoggingCategory>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Curves = TransferFunctionFile::Curves;

class Probe {
public:
    Probe() : m_application(s_argc, s_argv)
    {
        char directory[] = "/tmp/zorv-fuzz-XXXXXX";
        if (!::mkdtemp(directory)) {
            std::abort();
        }
        m_directory = directory;
        QObject::connect(&m_editor, &GradientEditor::transferFunctionChanged,
                         [this](unsigned char* table) { m_tables.emplace_back(table); });
        const QList<ShadeWidget*> shades = m_editor.findChildren<ShadeWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
            m_shades[c] = shades.at(c);
        }
        // Strips of 100 x 40 pixels, as the tests have them, laid out without
        // showing the editor: nothing then talks to the desktop's services
        // from threads of their own.
        m_editor.resize(102, 4 * 40 + 3 + 2);
        m_editor.layout()->activate();
        for (const ShadeWidget* shade : m_shades) {
            if (shade->size() != QSize(100, 40)) {
                std::abort();
            }
        }
        m_editor.loadFromFile(":/dicom_rmi");
        m_preset = curves();
    }

    ~Probe()
    {
        std::remove(path().c_str());
        ::rmdir(m_directory.c_str());
    }

    void check(const std::uint8_t* data, std::size_t size)
    {
        if (curves() != m_preset) {
            m_editor.loadFromFile(":/dicom_rmi");
        }
        m_tables.clear();
        {
            std::ofstream out(path(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        m_editor.loadFromFile(QString::fromStdString(path()));

        const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
        const std::optional<Curves> read = size <= static_cast<std::size_t>(TransferFunctionFile::kMaxBytes)
                                               ? TransferFunctionFile::parse(text)
                                               : std::nullopt;
        if (m_tables.empty()) {
            if (read || curves() != m_preset) {
                std::abort();
            }
            return;
        }
        if (!read || m_tables.size() != TransferFunctionFile::kCurveCount) {
            std::abort();
        }
        checkCurves(*read);
        const std::unique_ptr<unsigned char[]> table(m_editor.prepareTransferFunctionData());
        if (std::memcmp(table.get(), m_tables.back().get(), GradientEditor::kTableBytes) != 0) {
            std::abort();
        }
        if (!TransferFunctionFile::parse(TransferFunctionFile::format(*read))) {
            std::abort();
        }
    }

private:
    std::string path() const { return m_directory + "/input.tff"; }

    Curves curves() const
    {
        Curves points;
        for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
            points[c] = m_shades[c]->points();
        }
        return points;
    }

    void checkCurves(const Curves& read) const
    {
        const Curves loaded = curves();
        for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
            const double w = m_shades[c]->width();
            const double h = m_shades[c]->height();
            if (loaded[c].size() != read[c].size()) {
                std::abort();
            }
            for (int i = 0; i < loaded[c].size(); ++i) {
                const QPointF p = loaded[c][i];
                if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || p.x() < 0 || p.x() > w || p.y() < 0 ||
                    p.y() > h || (i > 0 && p.x() < loaded[c][i - 1].x())) {
                    std::abort();
                }
            }
        }
    }

    static int s_argc;
    static char* s_argv[];

    QApplication m_application;
    GradientEditor m_editor;
    std::array<ShadeWidget*, TransferFunctionFile::kCurveCount> m_shades{};
    std::vector<std::unique_ptr<unsigned char[]>> m_tables;
    Curves m_preset;
    std::string m_directory;
};

char s_program[] = "zorv_transfer_function_file_fuzzer";
int Probe::s_argc = 1;
char* Probe::s_argv[] = {s_program, nullptr};

std::unique_ptr<Probe>& probe()
{
    static std::unique_ptr<Probe> instance;
    return instance;
}

void closeProbe()
{
    probe().reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The editor's warnings on refused files would flood the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("zorv.gui.widgets.warning=false"));
    probe() = std::make_unique<Probe>();
    std::atexit(closeProbe);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    probe()->check(data, size);
    return 0;
}
