#pragma once
// The drawing device: one interface over the GL 3.3 backends (a window, or an offscreen EGL
// surface) and the null backend. Every device checks draws the same way and can keep a log of the
// calls it received, so a scene drawn through the null device records what a GL device receives.
#include "host/CommandBuffer.h"
#include "host/Material.h"
#include "host/MaterialPropertyBlock.h"
#include "host/Matrix4x4.h"
#include "host/Mesh.h"
#include "host/RenderCamera.h"
#include "host/WindowEvent.h"

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Host {

// One call a device received, with copies of what it was given.
struct DeviceCall {
    enum class Kind { Clear, SetViewport, SetViewProjection, Draw, Present };
    Kind kind = Kind::Draw;
    Color color;               // Clear
    RectInt rect;              // SetViewport
    Matrix4x4 viewProjection;  // SetViewProjection
    // Draw:
    std::uint64_t mesh = 0;
    int subMesh = 0;
    std::string shader;
    int renderQueue = 0;
    BlendMode blendMode = BlendMode::Opaque;
    std::map<int, Material::Value> materialProperties;
    int pass = 0;
    int count = 0;
    std::vector<Matrix4x4> matrices;
    MaterialPropertyBlock properties;

    // A one-line description for test failure messages.
    std::string ToString() const;
};
bool SameCall(const DeviceCall& a, const DeviceCall& b);

// What a scene object contributes to a frame.
struct Drawable {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    Matrix4x4 matrix;
    int layer = 0;
    int sortingOrder = 0;
    const MaterialPropertyBlock* properties = nullptr;
};

class Device {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device a run draws with: a GL window, or (headless, or when no window can open) an
    // offscreen GL surface of that size. Throws std::runtime_error when neither can be made.
    static std::unique_ptr<Device> CreateForRun(bool headless, int width, int height);

    virtual int width() const = 0;
    virtual int height() const = 0;
    // The part of the screen clear of notches and rounded corners; the whole screen on the desktop.
    virtual RectInt safeArea() const { return {0, 0, width(), height()}; }
    virtual const char* backendName() const = 0;

    void Clear(const Color& color);
    void SetViewport(const RectInt& rect);
    void SetViewProjection(const Matrix4x4& viewProjection);
    // An instanced draw; the per-instance arrays of `properties` feed the shader's instance inputs.
    // Throws std::invalid_argument as ValidateDraw does, and as ValidateProperties does while
    // checkProperties() is on.
    void DrawMeshInstanced(const Mesh& mesh, int subMesh, const Material& material, int pass,
                           std::span<const Matrix4x4> matrices, int count,
                           const MaterialPropertyBlock* properties = nullptr);
    void DrawMesh(const Mesh& mesh, int subMesh, const Material& material, const Matrix4x4& matrix,
                  const MaterialPropertyBlock* properties = nullptr);
    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    // One frame: cameras by ascending depth; each clears its viewport, draws its opaque drawables
    // (queue up to 2500) by queue, runs its command buffers, then its transparent drawables by
    // queue and sorting order. Drawables whose layer the camera culls are skipped. A draw that
    // fails (what DrawMeshInstanced throws) is skipped and the frame goes on: each cause is logged
    // once and every failure counted in drawErrors().
    void RenderFrame(std::span<const RenderCamera* const> cameras, std::span<const Drawable> drawables);
    void Present();
    // Pixels of the back buffer, rows bottom to top. Throws std::invalid_argument outside it.
    std::vector<Color32> ReadPixels(const RectInt& rect);
    // Window events since the last call (none for offscreen devices).
    virtual std::vector<WindowEvent> PollEvents() { return {}; }

    // Whether every draw's properties are checked against its shader's; on in debug builds.
    bool checkProperties() const { return checkProperties_; }
    void SetCheckProperties(bool on) { checkProperties_ = on; }

    std::uint64_t drawErrors() const { return drawErrors_; }

    void SetRecording(bool on) { recording_ = on; }
    const std::vector<DeviceCall>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

protected:
    Device() = default;
    virtual void DoClear(const Color& color) = 0;
    virtual void DoSetViewport(const RectInt& rect) = 0;
    virtual void DoSetViewProjection(const Matrix4x4& viewProjection) = 0;
    virtual void DoDraw(const Mesh& mesh, int subMesh, const Material& material, std::span<const Matrix4x4> matrices,
                        int count, const MaterialPropertyBlock* properties) = 0;
    virtual void DoPresent() = 0;
    virtual std::vector<Color32> DoReadPixels(const RectInt& rect) = 0;

private:
    void Record(DeviceCall call);
    void DrawSkipping(const Mesh& mesh, int subMesh, const Material& material, int pass,
                      std::span<const Matrix4x4> matrices, int count, const MaterialPropertyBlock* properties);

#ifdef NDEBUG
    bool checkProperties_ = false;
#else
    bool checkProperties_ = true;
#endif
    bool recording_ = false;
    std::vector<DeviceCall> calls_;
    std::uint64_t drawErrors_ = 0;
    std::set<std::string> loggedCauses_;
    std::vector<const RenderCamera*> cameraOrder_;
    std::vector<const Drawable*> opaque_;
    std::vector<const Drawable*> transparent_;
};

}  // namespace Host
