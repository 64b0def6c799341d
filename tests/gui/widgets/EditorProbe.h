#ifndef ZORV_TEST_EDITORPROBE_H
#define ZORV_TEST_EDITORPROBE_H

#include "GradientEditor.h"
#include "QtTestHelpers.h"
#include "ShadeWidget.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zorvtest {

enum Channel { Red, Green, Blue, Alpha };

// A transfer-function editor with a receiver that takes every table it sends,
// as the main window does, and keeps the stops of every update.
class EditorProbe {
public:
    EditorProbe()
    {
        QObject::connect(&editor, &GradientEditor::transferFunctionChanged,
                         [this](unsigned char* table) { tables.emplace_back(table); });
        QObject::connect(&editor, &GradientEditor::gradientStopsChanged,
                         [this](const QGradientStops& s) { stops.push_back(s); });
        const QList<ShadeWidget*> children = editor.findChildren<ShadeWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (int c = 0; c < 4; ++c) {
            shades[c] = children.at(c);
        }
    }

    // Shows the editor so that its strips are `width` pixels wide.
    void show(int width)
    {
        editor.resize(width + 2, 4 * 40 + 3 + 2);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        for (ShadeWidget* shade : shades) {
            ASSERT_EQ(shade->size(), QSize(width, 40));
        }
    }

    ShadeWidget* shade(Channel c) const { return shades[c]; }
    const unsigned char* lastTable() const { return tables.empty() ? nullptr : tables.back().get(); }
    static int value(const unsigned char* table, int entry, Channel c) { return table[4 * entry + c]; }

    GradientEditor editor;
    ShadeWidget* shades[4] = {};
    std::vector<std::unique_ptr<unsigned char[]>> tables;
    std::vector<QGradientStops> stops;
};

} // namespace zorvtest

#endif
