/*
 * Opens a window with its renderer for picture tests and reads back the pixels that reached the X
 * server. KeepWindowPixels has to succeed on a window before WindowPixels can read it, because the
 * redirect is what gives the window a pixmap to name. Both go through one shared table of X
 * functions and give up, with false or an empty image, when that table is incomplete or the window
 * is not an X11 one.
 */
#include "tests/support/TestWindow.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace testing_support {

TestWindow OpenTestWindow(int width, int height) {
    engine::WindowSettings ws;
    ws.width = width;
    ws.height = height;
    ws.vsync = false;
    ws.resizable = false;
    ws.highDpi = false;
    TestWindow t;
    t.window = engine::Window::Create(ws);
    if (t.window) {
        t.renderer = engine::Renderer::Create();
    }
    // Also covers a failed window, as the renderer is then never tried. Callers get both or
    // neither.
    if (!t.renderer) {
        t.window.reset();
    }
    return t;
}

namespace {

// libX11 and libXcomposite looked up at run time (libX11 is SDL's already), so the tests link
// neither and need no headers of the extension.
struct X11Calls {
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    using Sync = int (*)(Display*, Bool);
    using FreePixmap = int (*)(Display*, Pixmap);
    using Redirect = void (*)(Display*, ::Window, int);
    using NamePixmap = Pixmap (*)(Display*, ::Window);
    GetImage getImage = nullptr;
    Sync sync = nullptr;
    FreePixmap freePixmap = nullptr;
    Redirect redirect = nullptr;
    NamePixmap namePixmap = nullptr;
    // One missing symbol turns the whole table off, so callers test it once and not each pointer.
    explicit operator bool() const { return getImage && sync && freePixmap && redirect && namePixmap; }
};

// Filled on the first call and kept for the whole run. The libraries are never closed, as the
// pointers lead into them. If either fails to open, all pointers stay null.
const X11Calls& Calls() {
    static const X11Calls calls = [] {
        X11Calls c;
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
        void* composite = dlopen("libXcomposite.so.1", RTLD_LAZY);
        if (x11 == nullptr || composite == nullptr)
            return c;
        c.getImage = reinterpret_cast<X11Calls::GetImage>(dlsym(x11, "XGetImage"));
        c.sync = reinterpret_cast<X11Calls::Sync>(dlsym(x11, "XSync"));
        c.freePixmap = reinterpret_cast<X11Calls::FreePixmap>(dlsym(x11, "XFreePixmap"));
        c.redirect = reinterpret_cast<X11Calls::Redirect>(dlsym(composite, "XCompositeRedirectWindow"));
        c.namePixmap = reinterpret_cast<X11Calls::NamePixmap>(dlsym(composite, "XCompositeNameWindowPixmap"));
        return c;
    }();
    return calls;
}

bool X11Of(engine::Window& window, SDL_SysWMinfo& info) {
    // SDL reads the version from the struct to know its layout, so it must be set before the
    // query.
    SDL_VERSION(&info.version);
    auto* sdl = static_cast<SDL_Window*>(window.nativeWindow());
    return sdl != nullptr && SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11;
}

constexpr int kRedirectAutomatic = 0; // CompositeRedirectAutomatic

} // namespace

bool KeepWindowPixels(engine::Window& window) {
    SDL_SysWMinfo info;
    const X11Calls& x = Calls();
    if (!x || !X11Of(window, info))
        return false;
    x.redirect(info.info.x11.display, info.info.x11.window, kRedirectAutomatic);
    // Waits until the server has handled the redirect, so it is in force for whatever is drawn
    // next. False leaves queued events in place for SDL.
    x.sync(info.info.x11.display, False);
    return true;
}

engine::Image WindowPixels(engine::Window& window) {
    SDL_SysWMinfo info;
    const X11Calls& x = Calls();
    if (!x || !X11Of(window, info))
        return {};
    Display* display = info.info.x11.display;
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window.nativeWindow()), &w, &h);
    // Lets the server finish the requests already sent on this connection before the picture is
    // taken.
    x.sync(display, False);
    // The name stands for the window's storage at this moment. A resize gives the window new
    // storage, so each read takes a fresh name and frees it below.
    const Pixmap pixmap = x.namePixmap(display, info.info.x11.window);
    XImage* image = pixmap != 0 ? x.getImage(display, pixmap, 0, 0, static_cast<unsigned>(w),
                                             static_cast<unsigned>(h), ~0UL, ZPixmap)
                                : nullptr;
    engine::Image out;
    // Read from a pixmap, the image has no masks of its own: the window's 24-bit true colour is
    // taken to be the usual 8 bits each of red, green and blue from the top.
    const bool noMasks = image != nullptr && image->red_mask == 0 && image->green_mask == 0 &&
                         image->blue_mask == 0 && image->depth == 24;
    const bool usual = image != nullptr && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                       image->blue_mask == 0xff;
    // Any other pixel layout leaves the result empty rather than with wrong colours.
    if (image != nullptr && image->bits_per_pixel == 32 && (noMasks || usual)) {
        out = engine::Image(w, h);
        for (int y = 0; y < h; ++y)
            for (int col = 0; col < w; ++col) {
                std::uint32_t p = 0;
                // Rows are stepped by bytes_per_line, since they may be padded beyond w * 4. A
                // pixel of 0x00336699 gives red 0x33, green 0x66 and blue 0x99.
                std::memcpy(&p, image->data + y * image->bytes_per_line + col * 4, 4);
                std::uint8_t* px = out.rgba.data() + (static_cast<std::size_t>(y) * w + col) * 4;
                px[0] = static_cast<std::uint8_t>(p >> 16);
                px[1] = static_cast<std::uint8_t>(p >> 8);
                px[2] = static_cast<std::uint8_t>(p);
                // The fourth byte carries no alpha at depth 24, so the pixel is made opaque.
                px[3] = 255;
            }
    }
    if (image != nullptr)
        image->f.destroy_image(image);
    if (pixmap != 0)
        x.freePixmap(display, pixmap);
    return out;
}

bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

} // namespace testing_support
