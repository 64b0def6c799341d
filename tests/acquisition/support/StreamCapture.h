/*
 * Redirects a stream into memory by swapping its buffer, and puts the former buffer back on
 * destruction, so captures of one stream must end in reverse order.
 */
#ifndef ZORV_TESTS_STREAM_CAPTURE_H
#define ZORV_TESTS_STREAM_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>

// Collects what is written to a standard stream while it lives.
class StreamCapture
{
public:
    explicit StreamCapture(std::ostream& stream) : stream(stream), previous(stream.rdbuf(captured.rdbuf())) {}
    ~StreamCapture() { stream.rdbuf(previous); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string text() const { return captured.str(); }

private:
    std::ostream& stream;
    // Must stay declared before previous, whose initializer already uses this buffer.
    std::ostringstream captured;
    std::streambuf* previous;
};

#endif
