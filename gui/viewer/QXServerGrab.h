#ifndef ZORV_QXSERVERGRAB_H
#define ZORV_QXSERVERGRAB_H

struct xcb_connection_t;

// While it lives, the X server carries out the requests of this program's
// connection alone: another client (the screen's recorder, the window
// manager, a compositor) sees the server before the first request made
// meanwhile or after the last one, never between. What several windows
// show therefore changes in one step, however many requests and reads of
// the socket their pixels take. Hold one only around requests that need no
// other client's answer, and briefly: the whole desktop waits for it.
// A grab made while another lives belongs to the outer one. Without an X
// server (another platform) it does nothing.
class QXServerGrab {
public:
    QXServerGrab();
    // Hands the requests made meanwhile and the release to the server.
    ~QXServerGrab();
    QXServerGrab(const QXServerGrab&) = delete;
    QXServerGrab& operator=(const QXServerGrab&) = delete;

private:
    xcb_connection_t* m_connection;
    // The server knows one grab a client: the outermost of ours.
    static int s_depth;
};

#endif
