/*
 * Opens an OpenGL 3.3 core context that needs no window and gives it a renderbuffer to draw into.
 * Create gets the process-wide display, picks a config, makes the context current and then builds
 * the framebuffer with plain GL calls, which need that current context. On success the new context
 * stays current with its framebuffer bound. Each context frees its own GL objects; the shared
 * display stays initialized.
 */
#include "host/EglContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace Host {
namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

EGLDisplay SurfacelessDisplay(std::string* error) {
    // One display for the process: EGL hands back the same one each time, and terminating it would
    // pull it from under other live contexts.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failure is final for the process: later calls skip the
        // setup and report the remembered reason.
        tried = true;
        // A client extension, so it is asked of EGL_NO_DISPLAY, before there is a display.
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        } else {
            EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
                failure = "eglInitialize failed on the surfaceless platform";
            else if (!eglBindAPI(EGL_OPENGL_API))
                failure = "EGL cannot bind the OpenGL API";
            else
                display = d;
        }
    }
    if (display == EGL_NO_DISPLAY && error) *error = failure;
    return display;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        Fail(error, "surface of non-positive size");
        return nullptr;
    }
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // The sizes are minimums, not exact matches. Drawing goes to the RGBA8 renderbuffer made
    // below.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found == 0) {
        Fail(error, "no EGL config renders OpenGL");
        return nullptr;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        Fail(error, "eglCreateContext refused an OpenGL 3.3 core context");
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // No EglContext owns the handle yet, so it is destroyed by hand here.
        eglDestroyContext(display, context);
        Fail(error, "eglMakeCurrent without a surface failed");
        return nullptr;
    }
    // From here the destructor cleans up: an early return drops `self`, which deletes the GL
    // objects and the context. The constructor is private, hence plain new.
    std::unique_ptr<EglContext> self(new EglContext());
    self->display_ = display;
    self->context_ = context;
    self->width_ = width;
    self->height_ = height;
    glGenFramebuffers(1, &self->framebuffer_);
    glGenRenderbuffers(1, &self->colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, self->colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, self->framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self->colour_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Fail(error, "the offscreen framebuffer is incomplete");
        return nullptr;
    }
    return self;
}

// Deleting GL names acts on the current context, so this one is made current first; otherwise
// another context's objects of the same number could go. It is then released, because EGL puts off
// destroying a context that is still current.
EglContext::~EglContext() {
    if (!context_) return;
    MakeCurrent();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

// Switches only when another context, or none, is current on this thread. The framebuffer binding
// is left alone; GlDevice::Bind sets it after this call.
void EglContext::MakeCurrent() {
    if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

// Nothing is shown: finishing the frame keeps frame timing honest.
void EglContext::Swap() { glFinish(); }

}  // namespace Host
