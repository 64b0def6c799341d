/*
 * Keeps one transfer-function table with its entry count and format; the three are set
 * independently, so whoever replaces the table must also bring the count and the format up to
 * date.
 */
#include "zorvTFBuffer.h"

zorvTFBuffer::zorvTFBuffer() : m_bytes(nullptr), m_count(0), m_format(ZORV_TF_FORMAT_DEFAULT)
{
}

zorvTFBuffer::zorvTFBuffer(unsigned char* bytes, unsigned short count, zorvTFFormat format)
    : m_bytes(bytes), m_count(count), m_format(format)
{
}

zorvTFBuffer::~zorvTFBuffer()
{
    delete[] m_bytes;
}

unsigned char* zorvTFBuffer::getTFBuffer()
{
    return m_bytes;
}

unsigned short zorvTFBuffer::getBufferSize() const
{
    return m_count;
}

zorvTFBuffer::zorvTFFormat zorvTFBuffer::getFormat() const
{
    return m_format;
}

void zorvTFBuffer::setTFBuffer(unsigned char* bytes)
{
    // Handing back the array already held must not free it.
    if (bytes != m_bytes) {
        delete[] m_bytes;
        m_bytes = bytes;
    }
}

void zorvTFBuffer::setBufferSize(unsigned short count)
{
    m_count = count;
}

void zorvTFBuffer::setFormat(const zorvTFFormat& format)
{
    m_format = format;
}
