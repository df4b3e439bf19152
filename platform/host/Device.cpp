/*
 * Picks a drawing backend and holds the part of drawing that is the same for each of them. The
 * public calls check their arguments, add a copy to the call log while recording is on, and then
 * pass the work to the backend's Do methods. RenderFrame builds a whole frame from those calls: it
 * orders the cameras, sorts the visible drawables for each one and sends every draw through
 * DrawSkipping, which turns an exception into a count and a log line. Draws made directly through
 * DrawMeshInstanced or ExecuteCommandBuffer let the exception out to the caller.
 */
#include "host/Device.h"

#include "host/Debug.h"
#include "host/DrawValidation.h"
#include "host/EglContext.h"
#include "host/GlDevice.h"
#include "host/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace Host {

Device::~Device() = default;

std::unique_ptr<Device> Device::CreateForRun(bool headless, int width, int height) {
    std::string error;
    // Without a display server SDL would only probe other drivers (and Mesa's EGL) in vain.
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!headless && !display) Debug::LogWarning("No display; drawing offscreen");
    if (!headless && display) {
        // A window that cannot be opened is no failure yet: the reason is logged and the offscreen
        // surface is tried next. Only when that fails as well does the method throw.
        if (auto window = SdlWindow::Create("quor", width, height, &error))
            return std::make_unique<GlDevice>(std::move(window));
        Debug::LogWarning("No window (" + error + "); drawing offscreen");
    }
    if (auto surface = EglContext::Create(width, height, &error)) return std::make_unique<GlDevice>(std::move(surface));
    throw std::runtime_error("no drawing device: " + error);
}

void Device::Record(DeviceCall call) {
    // The public methods test recording_ before they build a DeviceCall, which spares the copies
    // of matrices and properties when nothing is recorded.
    if (recording_) calls_.push_back(std::move(call));
}

void Device::Clear(const Color& color) {
    // The entry is added before the backend runs, so the log holds the call even if the backend
    // then throws.
    if (recording_) {
        DeviceCall c;
        c.kind = DeviceCall::Kind::Clear;
        c.color = color;
        Record(std::move(c));
    }
    DoClear(color);
}

void Device::SetViewport(const RectInt& rect) {
    // Tested before recording, so a refused viewport never enters the log.
    if (rect.width < 0 || rect.height < 0) throw std::invalid_argument("viewport of negative size");
    if (recording_) {
        DeviceCall c;
        c.kind = DeviceCall::Kind::SetViewport;
        c.rect = rect;
        Record(std::move(c));
    }
    DoSetViewport(rect);
}

void Device::SetViewProjection(const Matrix4x4& viewProjection) {
    if (recording_) {
        DeviceCall c;
        c.kind = DeviceCall::Kind::SetViewProjection;
        c.viewProjection = viewProjection;
        Record(std::move(c));
    }
    DoSetViewProjection(viewProjection);
}

void Device::DrawMeshInstanced(const Mesh& mesh, int subMesh, const Material& material, int pass,
                               std::span<const Matrix4x4> matrices, int count,
                               const MaterialPropertyBlock* properties) {
    // The order matters: an empty draw with a bad sub-mesh or pass still throws, while a valid one
    // returns before the property check and is neither recorded nor sent to the backend.
    ValidateDraw(mesh, subMesh, pass, matrices.size(), count, properties);
    if (count == 0) return;
    if (checkProperties_) ValidateProperties(material, properties);
    if (recording_) {
        DeviceCall c;
        c.kind = DeviceCall::Kind::Draw;
        c.mesh = mesh.resourceId();
        c.subMesh = subMesh;
        c.shader = material.shaderName();
        c.renderQueue = material.renderQueue;
        c.blendMode = material.blendMode;
        c.materialProperties = material.properties();
        c.pass = pass;
        c.count = count;
        // Only the instances drawn are copied: with 10 matrices and a count of 3, the log and the
        // backend both get the first 3.
        c.matrices.assign(matrices.begin(), matrices.begin() + count);
        // A null block leaves the default, empty one in the record.
        if (properties) c.properties = *properties;
        Record(std::move(c));
    }
    DoDraw(mesh, subMesh, material, matrices.first(static_cast<std::size_t>(count)), count, properties);
}

void Device::DrawMesh(const Mesh& mesh, int subMesh, const Material& material, const Matrix4x4& matrix,
                      const MaterialPropertyBlock* properties) {
    DrawMeshInstanced(mesh, subMesh, material, 0, std::span<const Matrix4x4>(&matrix, 1), 1, properties);
}

void Device::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    // The first command that throws ends the loop, and the commands after it are not drawn.
    for (const DrawCommand& c : buffer.commands())
        DrawMeshInstanced(*c.mesh, c.subMesh, *c.material, c.pass, c.matrices, c.count,
                          c.properties.isEmpty() ? nullptr : &c.properties);
}

void Device::RenderFrame(std::span<const RenderCamera* const> cameras, std::span<const Drawable> drawables) {
    // The work lists are members so that their memory is reused from frame to frame.
    cameraOrder_.assign(cameras.begin(), cameras.end());
    // Nulls have to go first, since the sort and the loop below dereference every entry. Depths 2,
    // 0, 1 come out as 0, 1, 2, and cameras of equal depth keep the caller's order because the
    // comparison is strict.
    std::erase(cameraOrder_, nullptr);
    // Insertion sort: stable and, unlike std::stable_sort, without a temporary buffer per frame.
    for (std::size_t i = 1; i < cameraOrder_.size(); ++i)
        for (std::size_t j = i; j > 0 && cameraOrder_[j]->depth < cameraOrder_[j - 1]->depth; --j)
            std::swap(cameraOrder_[j], cameraOrder_[j - 1]);
    for (const RenderCamera* camera : cameraOrder_) {
        const RectInt rect = camera->PixelRect(width(), height());
        SetViewport(rect);
        // A camera that does not clear draws over what the cameras before it left.
        if (camera->clearColor) Clear(camera->backgroundColor);
        SetViewProjection(camera->ViewProjection(width(), height()));
        // Rebuilt for each camera, because each has its own culling mask.
        opaque_.clear();
        transparent_.clear();
        for (const Drawable& d : drawables) {
            // The range test also protects the shift below, which is undefined for a negative
            // layer or one of 32 and more. Layer 5 tests bit value 32 of the mask.
            if (!d.mesh || !d.material || d.layer < 0 || d.layer > 31) continue;
            if ((camera->cullingMask & (1u << static_cast<unsigned>(d.layer))) == 0) continue;
            (d.material->renderQueue < RenderQueue::FirstTransparent ? opaque_ : transparent_).push_back(&d);
        }
        // Ties keep the listing order: the pointers point into one array.
        std::sort(opaque_.begin(), opaque_.end(), [](const Drawable* a, const Drawable* b) {
            if (a->material->renderQueue != b->material->renderQueue)
                return a->material->renderQueue < b->material->renderQueue;
            return a < b;
        });
        // The queue outranks the sorting order: queue 3000 with order 5 is drawn before queue 3001
        // with order 0. Opaque drawables ignore sortingOrder altogether.
        std::sort(transparent_.begin(), transparent_.end(), [](const Drawable* a, const Drawable* b) {
            if (a->material->renderQueue != b->material->renderQueue)
                return a->material->renderQueue < b->material->renderQueue;
            if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
            return a < b;
        });
        for (const Drawable* d : opaque_)
            DrawSkipping(*d->mesh, d->subMesh, *d->material, 0, {&d->matrix, 1}, 1, d->properties);
        // Commands are drawn one by one here instead of through ExecuteCommandBuffer, so that a
        // failing command does not take the rest of its buffer with it.
        camera->ForEachCommandBuffer(CameraEvent::BeforeForwardAlpha, [this](const CommandBuffer& buffer) {
            for (const DrawCommand& c : buffer.commands())
                DrawSkipping(*c.mesh, c.subMesh, *c.material, c.pass, c.matrices, c.count,
                             c.properties.isEmpty() ? nullptr : &c.properties);
        });
        for (const Drawable* d : transparent_)
            DrawSkipping(*d->mesh, d->subMesh, *d->material, 0, {&d->matrix, 1}, 1, d->properties);
    }
}

// One bad draw (a shader that does not build, a property a shader lacks) must not end the program
// nor blank the rest of the frame.
void Device::DrawSkipping(const Mesh& mesh, int subMesh, const Material& material, int pass,
                          std::span<const Matrix4x4> matrices, int count, const MaterialPropertyBlock* properties) {
    // Covers validation as well as the backend's own draw, but only exceptions derived from
    // std::exception.
    try {
        DrawMeshInstanced(mesh, subMesh, material, pass, matrices, count, properties);
    } catch (const std::exception& e) {
        ++drawErrors_;
        // A bounded set: causes that name changing values must not grow it without end.
        constexpr std::size_t kMaxCauses = 256;
        // The insertion succeeds only for a text not seen before, so each cause is logged once.
        // The key is the message without the shader's name, so two shaders failing with the same
        // text share one line. Once 256 texts are stored, new causes are counted but no longer
        // logged.
        if (loggedCauses_.size() < kMaxCauses && loggedCauses_.insert(e.what()).second)
            Debug::LogError(std::string("Draw skipped (") + material.shaderName() + "): " + e.what());
    }
}

void Device::Present() {
    if (recording_) {
        DeviceCall c;
        c.kind = DeviceCall::Kind::Present;
        Record(std::move(c));
    }
    DoPresent();
}

std::vector<Color32> Device::ReadPixels(const RectInt& rect) {
    // A rectangle may touch the edge: on a back buffer 800 wide, x 700 with width 100 passes and
    // width 101 throws. An empty rectangle is accepted.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 || rect.x + rect.width > width() ||
        rect.y + rect.height > height())
        throw std::invalid_argument("pixels outside the back buffer");
    return DoReadPixels(rect);
}

std::string DeviceCall::ToString() const {
    std::ostringstream out;
    switch (kind) {
        case Kind::Clear:
            out << "Clear(" << color.r << "," << color.g << "," << color.b << "," << color.a << ")";
            break;
        case Kind::SetViewport:
            out << "SetViewport(" << rect.x << "," << rect.y << "," << rect.width << "," << rect.height << ")";
            break;
        case Kind::SetViewProjection: out << "SetViewProjection"; break;
        case Kind::Present: out << "Present"; break;
        case Kind::Draw:
            out << "Draw(mesh " << mesh << " sub " << subMesh << " shader " << shader << " queue " << renderQueue
                << " instances " << count << ")";
            break;
    }
    return out.str();
}

// Compares only the fields that the kind fills in. Meshes match by resource id but materials by
// content, so two separate materials with the same shader, queue, blend mode and properties count
// as equal.
bool SameCall(const DeviceCall& a, const DeviceCall& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case DeviceCall::Kind::Clear: return a.color == b.color;
        case DeviceCall::Kind::SetViewport: return a.rect == b.rect;
        case DeviceCall::Kind::SetViewProjection: return a.viewProjection == b.viewProjection;
        case DeviceCall::Kind::Present: return true;
        case DeviceCall::Kind::Draw:
            return a.mesh == b.mesh && a.subMesh == b.subMesh && a.shader == b.shader &&
                   a.renderQueue == b.renderQueue && a.blendMode == b.blendMode &&
                   a.materialProperties == b.materialProperties && a.pass == b.pass && a.count == b.count &&
                   a.matrices == b.matrices && a.properties == b.properties;
    }
    return false;
}

}  // namespace Host
