#pragma once
// The OpenGL 3.3 core device (through libepoxy) on a window or an offscreen surface. Resources
// upload on first use and again whenever their version changes; per-instance data goes through one
// instance buffer that only grows, so steady frames allocate nothing.
#include "host/Device.h"
#include "host/GlSurface.h"
#include "host/ShaderLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

class GlDevice final : public Device {
public:
    // Throws std::runtime_error when a built-in program does not compile.
    explicit GlDevice(std::unique_ptr<GlSurface> surface);
    ~GlDevice() override;

    int width() const override { return surface_->width(); }
    int height() const override { return surface_->height(); }
    RectInt safeArea() const override { return surface_->safeArea(); }
    const char* backendName() const override { return "gl33"; }
    std::vector<WindowEvent> PollEvents() override;
    GlSurface& surface() { return *surface_; }

    // Compiles and links the named program now; throws std::runtime_error with the GL log when it
    // does not build, std::invalid_argument when no shader has that name.
    void PrepareShader(const std::string& name);

protected:
    void DoClear(const Color& color) override;
    void DoSetViewport(const RectInt& rect) override;
    void DoSetViewProjection(const Matrix4x4& viewProjection) override;
    void DoDraw(const Mesh& mesh, int subMesh, const Material& material, std::span<const Matrix4x4> matrices, int count,
                const MaterialPropertyBlock* properties) override;
    void DoPresent() override;
    std::vector<Color32> DoReadPixels(const RectInt& rect) override;

private:
    struct Uniform {
        int location;
        unsigned type;
        int id;
    };
    struct InstanceInput {
        int location;
        int components;  // 1 to 4, or 16 for a matrix
        int id;          // property id; the draw's matrices when matrixOfDraw
        bool matrixOfDraw;
    };
    struct Program {
        unsigned id = 0;
        int viewProjection = -1;
        std::vector<Uniform> uniforms;
        std::vector<InstanceInput> instanceInputs;
        int instanceFloats = 0;      // per instance
        std::uint64_t revision = 0;  // of the source it was built from
    };
    struct GlMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
        std::uint64_t version = 0;
    };
    struct GlTexture {
        unsigned id = 0;
        std::uint64_t version = 0;
    };

    // The program of the shader's current source; when a newer source does not build, the one
    // built before stays (logged once).
    Program& ProgramFor(const std::string& name);
    // Throws std::runtime_error with the GL log when the source does not build.
    Program BuildProgram(const ShaderSource& source);
    GlMesh& Upload(const Mesh& mesh);
    unsigned Upload(const Texture2D& texture);
    unsigned Upload(const Texture2DArray& texture);
    void DeleteReleased();
    void Bind();

    std::unique_ptr<GlSurface> surface_;
    int releaseHandle_ = 0;
    int buildCheckHandle_ = 0;
    std::uint64_t programsGeneration_ = 0;  // the library's generation the programs were checked at
    std::mutex releasedMutex_;              // resources may die on any thread
    std::vector<std::uint64_t> released_;
    std::map<std::string, Program> programs_;
    std::map<std::uint64_t, GlMesh> meshes_;
    std::map<std::uint64_t, GlTexture> textures_;
    Matrix4x4 viewProjection_;
    unsigned instanceBuffer_ = 0;
    std::size_t instanceBufferBytes_ = 0;
    std::vector<float> staging_;
};

}  // namespace Host
