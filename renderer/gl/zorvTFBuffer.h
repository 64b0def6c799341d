#ifndef ZORV_ZORVTFBUFFER_H
#define ZORV_ZORVTFBUFFER_H

// One transfer-function table: the bytes it owns (released with delete[]),
// its entry count and the layout of an entry.
class zorvTFBuffer {
public:
    enum zorvTFFormat {
        ZORV_TF_FORMAT_DEFAULT = 1,
        ZORV_TF_FORMAT_RGBA = 2, // four bytes R, G, B, A per entry
        ZORV_TF_FORMAT_GRAY = 3  // one byte per entry
    };

    zorvTFBuffer();
    // Takes ownership of `bytes`, an array made with new[].
    zorvTFBuffer(unsigned char* bytes, unsigned short count, zorvTFFormat format);
    ~zorvTFBuffer();

    zorvTFBuffer(const zorvTFBuffer&) = delete;
    zorvTFBuffer& operator=(const zorvTFBuffer&) = delete;

    unsigned char* getTFBuffer();
    unsigned short getBufferSize() const;
    zorvTFFormat getFormat() const;

    // Takes ownership of `bytes`; a table held before is released.
    void setTFBuffer(unsigned char* bytes);
    void setBufferSize(unsigned short count);
    void setFormat(const zorvTFFormat& format);

private:
    unsigned char* m_bytes;
    unsigned short m_count;
    zorvTFFormat m_format;
};

#endif
