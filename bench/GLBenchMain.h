#ifndef ZORV_BENCH_GL_BENCH_MAIN_H
#define ZORV_BENCH_GL_BENCH_MAIN_H

#include <QApplication>
#include <QtGlobal>

#include <exception>
#include <iostream>

// The main of a benchmark program that renders on the X display: the
// options parsed (the usage printed when they are not), Qt's xcb platform
// with GLX (Debian's GLEW needs it) unless the caller chose another, and the
// error of a failed run printed.
template <class Options>
int glBenchMain(int argc, char** argv, const char* usage, bool (*parse)(int, char**, Options*),
                int (*run)(const Options&))
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::cerr << "usage: " << usage << std::endl;
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    }
    QApplication app(argc, argv);
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
    return 1;
}

#endif
