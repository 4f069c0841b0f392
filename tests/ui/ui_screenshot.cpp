// Screenshots read back from the X server through GDK, which wxWidgets has already loaded: GTK 3
// gives wxWidgets itself no way to read a window's pixels. The few GDK calls are looked up at run
// time, so the tests need no GTK development files.
#include "uiGuiSupport.h"

#include <dlfcn.h>

namespace uitest {

namespace {

using GetWindowFn = void* (*)(void* widget);
using WindowSizeFn = int (*)(void* gdkWindow);
using PixbufFromWindowFn = void* (*)(void* gdkWindow, int x, int y, int width, int height);
using PixbufIntFn = int (*)(const void* pixbuf);
using PixbufPixelsFn = unsigned char* (*)(const void* pixbuf);
using UnrefFn = void (*)(void* object);

template <typename T>
T Lookup(const char* name)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

std::string SaveScreenshot(wxWindow* window, const std::string& name)
{
    // On the screen, then painted afresh: the picture is read once the window has handled a
    // paint asked for after it appeared.
    PumpUntilShown(window);
    window->Raise();
    EventWatch painted(wxEVT_PAINT, [window](wxEvent& event) {
        auto* painting = wxDynamicCast(event.GetEventObject(), wxWindow);
        return painting && (painting == window || window->IsDescendant(painting));
    });
    window->Refresh();
    window->Update();
    PumpUntil([&] { return painted.seen; });
    Pump();

    const auto getWindow = Lookup<GetWindowFn>("gtk_widget_get_window");
    const auto width = Lookup<WindowSizeFn>("gdk_window_get_width");
    const auto height = Lookup<WindowSizeFn>("gdk_window_get_height");
    const auto fromWindow = Lookup<PixbufFromWindowFn>("gdk_pixbuf_get_from_window");
    const auto channels = Lookup<PixbufIntFn>("gdk_pixbuf_get_n_channels");
    const auto stride = Lookup<PixbufIntFn>("gdk_pixbuf_get_rowstride");
    const auto pixels = Lookup<PixbufPixelsFn>("gdk_pixbuf_get_pixels");
    const auto unref = Lookup<UnrefFn>("g_object_unref");
    if (!getWindow || !width || !height || !fromWindow || !channels || !stride || !pixels ||
        !unref) {
        return std::string();
    }

    void* gdkWindow = getWindow(window->GetHandle());
    if (!gdkWindow)
        return std::string();
    const int w = width(gdkWindow);
    const int h = height(gdkWindow);
    void* pixbuf = fromWindow(gdkWindow, 0, 0, w, h);
    if (!pixbuf)
        return std::string();

    wxImage image(w, h, false);
    const int n = channels(pixbuf);
    const int rowBytes = stride(pixbuf);
    const unsigned char* data = pixels(pixbuf);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + y * rowBytes + x * n;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    }
    unref(pixbuf);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string path = OutputFolder() + "/" + name + ".png";
    return image.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

}  // namespace uitest
