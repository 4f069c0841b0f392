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
using RootWindowFn = void* (*)();

template <typename T>
T Lookup(const char* name)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

// The pixels of a rectangle of a GDK window; an invalid image on failure.
wxImage Capture(void* gdkWindow, const wxRect& rect)
{
    const auto fromWindow = Lookup<PixbufFromWindowFn>("gdk_pixbuf_get_from_window");
    const auto channels = Lookup<PixbufIntFn>("gdk_pixbuf_get_n_channels");
    const auto stride = Lookup<PixbufIntFn>("gdk_pixbuf_get_rowstride");
    const auto pixels = Lookup<PixbufPixelsFn>("gdk_pixbuf_get_pixels");
    const auto unref = Lookup<UnrefFn>("g_object_unref");
    if (!gdkWindow || !fromWindow || !channels || !stride || !pixels || !unref)
        return wxImage();
    void* pixbuf = fromWindow(gdkWindow, rect.x, rect.y, rect.width, rect.height);
    if (!pixbuf)
        return wxImage();

    wxImage image(rect.width, rect.height, false);
    const int n = channels(pixbuf);
    const int rowBytes = stride(pixbuf);
    const unsigned char* data = pixels(pixbuf);
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned char* p = data + y * rowBytes + x * n;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    }
    unref(pixbuf);
    return image;
}

}  // namespace

wxImage CaptureScreen(const wxRect& screenRect)
{
    const auto rootWindow = Lookup<RootWindowFn>("gdk_get_default_root_window");
    return rootWindow ? Capture(rootWindow(), screenRect) : wxImage();
}

int GtkMinimumWidth(wxWindow* window)
{
    using PreferredWidthFn = void (*)(void* widget, int* minimum, int* natural);
    using GetSizeRequestFn = void (*)(void* widget, int* width, int* height);
    using SetSizeRequestFn = void (*)(void* widget, int width, int height);
    const auto preferred = Lookup<PreferredWidthFn>("gtk_widget_get_preferred_width");
    const auto getRequest = Lookup<GetSizeRequestFn>("gtk_widget_get_size_request");
    const auto setRequest = Lookup<SetSizeRequestFn>("gtk_widget_set_size_request");
    void* widget = window->GetHandle();
    if (!preferred || !getRequest || !setRequest || !widget)
        return -1;
    // The size wxWidgets requests would be answered back: ask with it lifted, then restore it.
    int requestedWidth = -1, requestedHeight = -1;
    getRequest(widget, &requestedWidth, &requestedHeight);
    setRequest(widget, -1, -1);
    int minimum = -1, natural = -1;
    preferred(widget, &minimum, &natural);
    setRequest(widget, requestedWidth, requestedHeight);
    return minimum;
}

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
    if (!getWindow || !width || !height)
        return std::string();
    void* gdkWindow = getWindow(window->GetHandle());
    if (!gdkWindow)
        return std::string();
    const wxImage image = Capture(gdkWindow, wxRect(0, 0, width(gdkWindow), height(gdkWindow)));
    if (!image.IsOk())
        return std::string();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string path = OutputFolder() + "/" + name + ".png";
    return image.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

}  // namespace uitest
