#pragma once

#include <mpv/client.h>

#include <memory>

// Owns one libmpv handle. The engine and the video surface's renderer share it, so that the
// handle outlives the render context: libmpv must have its render context freed first, and
// that happens on the render thread whenever the renderer goes.
class MpvCore {
public:
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    ~MpvCore() { mpv_terminate_destroy(m_handle); }
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

private:
    mpv_handle *m_handle;
};

using MpvCorePtr = std::shared_ptr<MpvCore>;
