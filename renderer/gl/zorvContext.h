#ifndef ZORV_ZORVCONTEXT_H
#define ZORV_ZORVCONTEXT_H

#include <GL/glew.h>

#include <QGLWidget>

// The hidden widget whose GL context every view names as its share widget,
// so that a texture uploaded in one view is usable in all of them.
class zorvContext : public QGLWidget {
public:
    zorvContext(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags);
    ~zorvContext() override;
};

#endif
