#include "toolkit/window/software_present.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "toolkit/window/x11_error_trap.h"
#endif

namespace ui {

namespace {

#ifndef _WIN32
constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// A TrueColor visual's pixels that are not 0xRRGGBB words (16 bits of 5-6-5, 30 of 10-10-10): each
// 8-bit channel is looked up already scaled and placed in its bits.
class PixelFormat {
public:
    PixelFormat(const Visual& visual, int bits_per_pixel)
        : bytes_(bits_per_pixel / 8),
          words_(bits_per_pixel == 32 && visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 &&
                 visual.blue_mask == 0xff) {
        fill(red_, visual.red_mask);
        fill(green_, visual.green_mask);
        fill(blue_, visual.blue_mask);
    }
    int bytes() const { return bytes_; }
    // The picture's words as they are.
    bool words() const { return words_; }

    // `count` pixels of 0xAARRGGBB (opaque where the editor draws) in the visual's format.
    void convert(const uint32_t* from, int count, char* to) const {
        for (int i = 0; i < count; ++i) {
            const uint32_t p = from[i];
            const uint32_t pixel = red_[(p >> 16) & 0xff] | green_[(p >> 8) & 0xff] | blue_[p & 0xff];
            if (bytes_ == 2) {
                const auto half = uint16_t(pixel);
                std::memcpy(to + ptrdiff_t(i) * 2, &half, 2);
            } else {
                std::memcpy(to + ptrdiff_t(i) * 4, &pixel, 4);
            }
        }
    }

private:
    static void fill(std::array<uint32_t, 256>& table, unsigned long mask) {
        const int shift = mask ? std::countr_zero(mask) : 0;
        const unsigned long top = mask >> shift;
        for (uint32_t v = 0; v < 256; ++v) table[v] = uint32_t(((v * top + 127) / 255) << shift);
    }

    int bytes_;
    bool words_;
    std::array<uint32_t, 256> red_{}, green_{}, blue_{};
};

// The bits a pixel of `depth` takes in an image; 0 when the server names none.
int bits_per_pixel(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}
#endif

}  // namespace

#ifndef _WIN32

struct SoftwarePresenter::Impl {
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    std::optional<PixelFormat> format;
    std::vector<char> converted;  // a region in the window's format, for XPutImage
    GC gc = nullptr;
    bool try_shm = true;
    // The shared image, the size of the last picture.
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    int image_width = 0, image_height = 0;

    ~Impl() {
        release_image();
        if (gc) {
            X11ErrorTrap trap(display);
            XFreeGC(display, gc);
        }
    }

    void release_image() {
        if (!image) return;
        {
            X11ErrorTrap trap(display);
            XShmDetach(display, &segment);
        }
        shmdt(segment.shmaddr);
        image->data = nullptr;  // not XDestroyImage's to free
        XDestroyImage(image);
        image = nullptr;
        image_width = image_height = 0;
    }

    // A shared image of the size; false (and no more tries) where the server cannot share.
    bool shared_image(int width, int height) {
        if (image && image_width == width && image_height == height) return true;
        release_image();
        if (!try_shm) return false;
        try_shm = false;  // until this one works
        if (!XShmQueryExtension(display)) return false;
        segment = XShmSegmentInfo{};
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
        if (!image) return false;
        // The server reads the memory as it lies: it must take the pixels in this machine's order.
        if (image->bits_per_pixel != format->bytes() * 8 || image->byte_order != kNativeByteOrder) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        if (segment.shmid < 0) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        bool attached = segment.shmaddr != reinterpret_cast<char*>(-1);
        if (attached) {
            X11ErrorTrap trap(display);
            XShmAttach(display, &segment);
            attached = !trap.take_error();
        }
        // The segment goes when both sides have detached.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        image_width = width;
        image_height = height;
        try_shm = true;
        return true;
    }
};

Result<std::unique_ptr<SoftwarePresenter>> SoftwarePresenter::create(void* display, uintptr_t window, bool shared_memory) {
    auto impl = std::make_unique<Impl>();
    impl->display = static_cast<Display*>(display);
    impl->window = ::Window(window);
    impl->try_shm = shared_memory;
    if (!impl->display || !impl->window) return Error{"no X display or window to present into"};
    XWindowAttributes attributes{};
    {
        X11ErrorTrap trap(impl->display);
        if (!XGetWindowAttributes(impl->display, impl->window, &attributes) || trap.take_error())
            return Error{"the window to present into is gone"};
        impl->gc = XCreateGC(impl->display, impl->window, 0, nullptr);
        if (trap.take_error()) impl->gc = nullptr;
    }
    if (!impl->gc) return Error{"cannot create a graphics context for the window"};
    const Visual* v = attributes.visual;
    if (!v || v->c_class != TrueColor) return Error{"the window's visual is not TrueColor"};
    const int bits = bits_per_pixel(impl->display, attributes.depth);
    if (bits != 16 && bits != 32)
        return Error{"the window's pixels take " + std::to_string(bits) + " bits, neither 16 nor 32"};
    impl->visual = attributes.visual;
    impl->depth = attributes.depth;
    impl->format.emplace(*v, bits);
    return std::unique_ptr<SoftwarePresenter>(new SoftwarePresenter(std::move(impl)));
}

Result<Ok> SoftwarePresenter::present(const uint32_t* pixels, int width, int height, int stride_bytes, PixelRect region) {
    Impl& d = *impl_;
    const PixelRect r = region.inside(width, height);
    if (!pixels || r.width == 0 || r.height == 0) return Ok{};
    X11ErrorTrap trap(d.display);
    const PixelFormat& format = *d.format;
    // The region's part of row `y` of the picture.
    auto row = [&](int y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(pixels) + ptrdiff_t(y) * stride_bytes) + r.x;
    };
    if (d.shared_image(width, height)) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            char* to = d.image->data + ptrdiff_t(y) * d.image->bytes_per_line + ptrdiff_t(r.x) * format.bytes();
            if (format.words()) std::memcpy(to, row(y), size_t(r.width) * 4);
            else format.convert(row(y), r.width, to);
        }
        XShmPutImage(d.display, d.window, d.gc, d.image, r.x, r.y, r.x, r.y, unsigned(r.width), unsigned(r.height), False);
        // Synced (by the trap): the server has read the memory before the next frame writes it.
        if (!trap.take_error()) return Ok{};
        // Shared memory failed on the way: plain requests from now on.
        d.release_image();
        d.try_shm = false;
    }
    // The picture itself (or the region, converted), described as an image in this machine's byte
    // order: Xlib copies it into the request (converting the order for the server if it has to)
    // before XPutImage returns.
    XImage* image = nullptr;
    PixelRect from = r;
    if (format.words()) {
        image = XCreateImage(d.display, d.visual, unsigned(d.depth), ZPixmap, 0,
                             const_cast<char*>(reinterpret_cast<const char*>(pixels)), unsigned(width), unsigned(height), 32,
                             stride_bytes);
    } else {
        const int line = (r.width * format.bytes() + 3) / 4 * 4;
        d.converted.resize(size_t(line) * size_t(r.height));
        for (int y = 0; y < r.height; ++y) format.convert(row(r.y + y), r.width, d.converted.data() + ptrdiff_t(y) * line);
        image = XCreateImage(d.display, d.visual, unsigned(d.depth), ZPixmap, 0, d.converted.data(), unsigned(r.width),
                             unsigned(r.height), 32, line);
        from = {0, 0, r.width, r.height};
    }
    if (!image) return Error{"cannot describe the picture to X"};
    image->byte_order = kNativeByteOrder;
    XPutImage(d.display, d.window, d.gc, image, from.x, from.y, r.x, r.y, unsigned(r.width), unsigned(r.height));
    image->data = nullptr;
    XDestroyImage(image);
    if (trap.take_error()) return Error{"the window to present into is gone"};
    return Ok{};
}

bool SoftwarePresenter::shared_memory() const { return impl_->image != nullptr; }

#else

struct SoftwarePresenter::Impl {
    HWND window = nullptr;
};

Result<std::unique_ptr<SoftwarePresenter>> SoftwarePresenter::create(void*, uintptr_t window, bool) {
    auto impl = std::make_unique<Impl>();
    impl->window = reinterpret_cast<HWND>(window);
    if (!impl->window || !IsWindow(impl->window)) return Error{"no window to present into"};
    return std::unique_ptr<SoftwarePresenter>(new SoftwarePresenter(std::move(impl)));
}

Result<Ok> SoftwarePresenter::present(const uint32_t* pixels, int width, int height, int stride_bytes, PixelRect region) {
    const PixelRect r = region.inside(width, height);
    if (!pixels || r.width == 0 || r.height == 0) return Ok{};
    if (!IsWindow(impl_->window)) return Error{"the window to present into is gone"};
    // A top-down 32-bit DIB as wide as a row of the buffer: its bytes are B, G, R, unused.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = stride_bytes / 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(impl_->window);
    if (!dc) return Error{"cannot draw into the window"};
    // The rows of the region alone: the bits start at its first row, counted as scan line 0.
    const void* first = reinterpret_cast<const char*>(pixels) + ptrdiff_t(r.y) * stride_bytes;
    info.bmiHeader.biHeight = -r.height;
    const int lines = SetDIBitsToDevice(dc, r.x, r.y, DWORD(r.width), DWORD(r.height), r.x, 0, 0, UINT(r.height), first, &info,
                                        DIB_RGB_COLORS);
    ReleaseDC(impl_->window, dc);
    if (lines == 0) return Error{"SetDIBitsToDevice drew nothing"};
    return Ok{};
}

bool SoftwarePresenter::shared_memory() const { return false; }

#endif

SoftwarePresenter::SoftwarePresenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SoftwarePresenter::~SoftwarePresenter() = default;

}  // namespace ui
