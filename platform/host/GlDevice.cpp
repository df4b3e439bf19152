/*
 * Draws meshes with OpenGL onto a GlSurface, keeping a GL copy of each mesh, texture and shader
 * program it has used. Meshes and textures are looked up by resource id and sent again when their
 * version differs from the copy's; programs are looked up by shader name. A draw binds the
 * surface, deletes the copies of dead resources, picks the program, sets its uniforms, uploads the
 * mesh, packs the per-instance inputs into one shared buffer and issues one instanced call. The
 * drawing entry points call Bind first, so several contexts can live side by side.
 */
#include "host/GlDevice.h"

#include "host/Debug.h"
#include "host/Shader.h"
#include "host/ShaderLibrary.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Host {
namespace {

constexpr int kFirstInstanceLocation = 3;  // 0 to 2 are the mesh layout

unsigned Compile(GLenum stage, const std::string& source, const std::string& name) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error("shader \"" + name + "\" does not compile: " + log);
    }
    return shader;
}

// Floats per instance for one input. 0 marks a type the instance buffer cannot carry, such as an
// int, and BuildProgram refuses the shader for it.
int Components(GLenum type) {
    switch (type) {
        case GL_FLOAT: return 1;
        case GL_FLOAT_VEC2: return 2;
        case GL_FLOAT_VEC3: return 3;
        case GL_FLOAT_VEC4: return 4;
        case GL_FLOAT_MAT4: return 16;
        default: return 0;
    }
}

void Blend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Opaque: glDisable(GL_BLEND); break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Colour is weighted by source alpha, but alpha itself is added at full weight, so the
            // target's coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds light only: the ZERO, ONE pair keeps the target's alpha as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
}

// Applies to the texture bound at `target`, so the caller binds first. Neither filter uses
// mipmaps, which fits the uploads below: they fill level 0 alone.
void Filter(GLenum target, FilterMode mode) {
    const GLint f = mode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

GlDevice::GlDevice(std::unique_ptr<GlSurface> surface) : surface_(std::move(surface)) {
    if (!surface_) throw std::invalid_argument("GL device without a surface");
    Bind();
    glDisable(GL_DEPTH_TEST);  // 2D: order of drawing decides, as the sorting rules say
    glDisable(GL_CULL_FACE);
    glGenBuffers(1, &instanceBuffer_);
    // Only notes the id; no GL call is made here, so a resource may die while another context, or
    // none, is current. The lock is shared with DeleteReleased.
    releaseHandle_ = GpuResource::AddReleaseListener([this](std::uint64_t id) {
        std::lock_guard lock(releasedMutex_);
        released_.push_back(id);
    });
    glViewport(0, 0, width(), height());
    // A program this device cannot build is refused when it is registered, not at its first draw.
    buildCheckHandle_ = ShaderLibrary::AddBuildCheck([this](const ShaderSource& source, std::string& error) {
        try {
            Bind();
            glDeleteProgram(BuildProgram(source).id);
            return true;
        } catch (const std::runtime_error& e) {
            error = e.what();
            return false;
        }
    });
}

// Both callbacks capture `this`, so they are removed before anything is torn down. Then the
// context is made current for the deletions; `surface_` is a member and is freed only after this
// body. Ids still waiting in `released_` need no separate pass, since their entries are still in
// the maps.
GlDevice::~GlDevice() {
    ShaderLibrary::RemoveBuildCheck(buildCheckHandle_);
    GpuResource::RemoveReleaseListener(releaseHandle_);
    surface_->MakeCurrent();
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [name, p] : programs_) glDeleteProgram(p.id);
    glDeleteBuffers(1, &instanceBuffer_);
}

// Other devices may have switched context or framebuffer since the last call, so both are set each
// time. Making the context current does not by itself select the surface's framebuffer.
void GlDevice::Bind() {
    surface_->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, surface_->framebuffer());
}

// Resources die on whatever path the caller takes; their GL objects go the next time this
// device's context is current.
void GlDevice::DeleteReleased() {
    // Needs the context current, so callers run Bind first. The list may also name resources this
    // device never uploaded; those ids match neither map and are just dropped.
    std::lock_guard lock(releasedMutex_);
    for (std::uint64_t id : released_) {
        if (auto m = meshes_.find(id); m != meshes_.end()) {
            glDeleteVertexArrays(1, &m->second.vao);
            glDeleteBuffers(1, &m->second.vertices);
            glDeleteBuffers(1, &m->second.indices);
            meshes_.erase(m);
        }
        if (auto t = textures_.find(id); t != textures_.end()) {
            glDeleteTextures(1, &t->second.id);
            textures_.erase(t);
        }
    }
    released_.clear();
}

void GlDevice::PrepareShader(const std::string& name) {
    Bind();
    ProgramFor(name);
}

GlDevice::Program& GlDevice::ProgramFor(const std::string& name) {
    auto it = programs_.find(name);
    const std::uint64_t generation = ShaderLibrary::Generation();
    // Steady frames: no registration since the programs were checked, so each is current.
    if (it != programs_.end() && generation == programsGeneration_) return it->second;
    if (generation != programsGeneration_) {
        for (auto& [programName, program] : programs_)
            if (ShaderLibrary::Revision(programName) != program.revision) program.revision = 0;  // stale
        programsGeneration_ = generation;
    }
    if (it != programs_.end() && it->second.revision != 0) return it->second;
    const std::optional<ShaderSource> source = ShaderLibrary::Find(name);
    if (!source) {
        if (it != programs_.end()) return it->second;
        throw std::invalid_argument("no shader named \"" + name + "\"");
    }
    const std::uint64_t revision = ShaderLibrary::Revision(name);
    try {
        Program built = BuildProgram(*source);
        built.revision = revision;
        if (it == programs_.end()) return programs_.emplace(name, std::move(built)).first->second;
        // The old program is deleted only once the new one has linked, so a failed build leaves it
        // usable.
        glDeleteProgram(it->second.id);
        it->second = std::move(built);
        return it->second;
    } catch (const std::runtime_error& e) {
        if (it == programs_.end()) throw;
        // A replacement that does not build: the program built before goes on drawing.
        Debug::LogError(std::string(e.what()) + "; drawing with the program built before");
        // Takes the failed source's revision, so the same broken text is not compiled and logged
        // again at every later registration.
        it->second.revision = revision;
        return it->second;
    }
}

// Compiles both stages, links once to learn which inputs are active, links again if there are
// instance inputs to place, then reads the uniforms. Needs a current context. A failed compile or
// link throws std::runtime_error after deleting what was made, and the callers count on that type
// to keep an old program or report the reason.
GlDevice::Program GlDevice::BuildProgram(const ShaderSource& source) {
    const std::string& name = source.name;
    const unsigned vs = Compile(GL_VERTEX_SHADER, source.vertex, name);
    unsigned fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, source.fragment, name);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    // Attached shaders live on with the program (for the second link) and go with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Binding takes effect at the next link, so these come before glLinkProgram. The numbers match
    // the pointers set in Upload for meshes.
    glBindAttribLocation(p.id, 0, "inPosition");
    glBindAttribLocation(p.id, 1, "inColor");
    glBindAttribLocation(p.id, 2, "inUV");
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        glDeleteProgram(p.id);
        throw std::runtime_error("shader \"" + name + "\" does not link: " + log);
    }
    // The linker may place instance inputs on the slots of mesh inputs a shader leaves unused:
    // give them their own slots from 3 on and link again.
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_ATTRIBUTES, &count);
    GLuint next = kFirstInstanceLocation;
    struct Found {
        std::string name;
        int components;
        GLuint location;
    };
    std::vector<Found> found;
    for (GLint i = 0; i < count; ++i) {
        char attribute[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(p.id, static_cast<GLuint>(i), sizeof attribute, nullptr, &size, &type, attribute);
        // Mesh inputs already have their slots, and built-ins such as gl_InstanceID may be listed
        // as active but cannot be bound.
        if (std::strcmp(attribute, "inPosition") == 0 || std::strcmp(attribute, "inColor") == 0 ||
            std::strcmp(attribute, "inUV") == 0 || std::strncmp(attribute, "gl_", 3) == 0)
            continue;
        const int components = Components(type);
        if (components == 0) {
            glDeleteProgram(p.id);
            throw std::runtime_error("shader \"" + name + "\": instance input " + attribute +
                                     " is not float, vec or mat4");
        }
        found.push_back({attribute, components, next});
        // A mat4 fills four slots, one per column. A vec4, a mat4 and a float found in that order
        // get 3, 4 and 8, and the next would be 9.
        next += components == 16 ? 4 : 1;
    }
    if (!found.empty()) {
        for (const Found& f : found) glBindAttribLocation(p.id, f.location, f.name.c_str());
        // The second link applies the new slots. Uniform locations are read after it, since a link
        // may assign them anew.
        glLinkProgram(p.id);
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(p.id);
            throw std::runtime_error("shader \"" + name + "\" does not link with its instance inputs placed");
        }
    }
    for (const Found& f : found) {
        const bool drawMatrix = f.name == "_instanceMatrix";
        p.instanceInputs.push_back(
            {static_cast<int>(f.location), f.components, drawMatrix ? 0 : Shader::PropertyToID(f.name), drawMatrix});
        p.instanceFloats += f.components;
    }
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char uniform[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof uniform, nullptr, &size, &type, uniform);
        const GLint location = glGetUniformLocation(p.id, uniform);
        // Members of a uniform block are active too but have no location.
        if (location < 0) continue;
        // Kept apart because its value comes from DoSetViewProjection, not from the material.
        if (std::strcmp(uniform, "_ViewProj") == 0)
            p.viewProjection = location;
        else
            p.uniforms.push_back({location, type, Shader::PropertyToID(uniform)});
    }
    return p;
}

// Returns with the mesh's vertex array bound, and DoDraw relies on that to record its instance
// pointers. The first call fixes the layout, which the vertex array remembers along with the index
// buffer; later calls send data only when the version moved.
GlDevice::GlMesh& GlDevice::Upload(const Mesh& mesh) {
    GlMesh& m = meshes_[mesh.resourceId()];
    if (m.vao == 0) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vertices);
        glGenBuffers(1, &m.indices);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    }
    // Bound before the index data goes out: the GL_ELEMENT_ARRAY_BUFFER binding belongs to the
    // vertex array, so without this the indices could land in another mesh's buffer.
    glBindVertexArray(m.vao);
    if (m.version != mesh.version()) {
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices().size() * sizeof(Vertex)),
                     mesh.vertices().data(), GL_STATIC_DRAW);
        if (mesh.indexFormat() == IndexFormat::UInt16) {
            std::vector<std::uint16_t> narrow(mesh.indices().begin(), mesh.indices().end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(),
                         GL_STATIC_DRAW);
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * 4),
                         mesh.indices().data(), GL_STATIC_DRAW);
        }
        m.version = mesh.version();
    }
    return m;
}

// Leaves the texture bound on the active texture unit, which DoDraw selects beforehand. The filter
// is set on each call, outside the version check, so a changed filterMode shows without sending
// texels again.
unsigned GlDevice::Upload(const Texture2D& texture) {
    GlTexture& t = textures_[texture.resourceId()];
    if (t.id == 0) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    Filter(GL_TEXTURE_2D, texture.filterMode);
    if (t.version != texture.version()) {
        const bool isFloat = texture.format() == TextureFormat::RGBAFloat;
        const GLenum type = isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        RectInt r;
        // Version 0 means nothing has been uploaded, so there is no storage to patch.
        if (t.version != 0 && texture.ChangedRegionSince(t.version, r)) {
            // Only the rows and columns changed since this copy (a glyph atlas growing).
            const std::size_t texel = BytesPerTexel(texture.format());
            // The source is the full image, so GL must step a whole texture width from row to row.
            // For a region at x 2, y 3 in a texture 100 wide with 4-byte texels, reading starts at
            // byte (3 * 100 + 2) * 4 = 1208.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.width());
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, type,
                            texture.GetRawTextureData().data() +
                                (static_cast<std::size_t>(r.y) * static_cast<std::size_t>(texture.width()) +
                                 static_cast<std::size_t>(r.x)) *
                                    texel);
            // Back to 0, or later full uploads would read with this row length.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, isFloat ? GL_RGBA32F : GL_RGBA8, texture.width(), texture.height(), 0,
                         GL_RGBA, type, texture.GetRawTextureData().data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        t.version = texture.version();
    }
    return t.id;
}

unsigned GlDevice::Upload(const Texture2DArray& texture) {
    GlTexture& t = textures_[texture.resourceId()];
    if (t.id == 0) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D_ARRAY, t.id);
    Filter(GL_TEXTURE_2D_ARRAY, texture.filterMode);
    if (t.version != texture.version()) {
        const bool isFloat = texture.format() == TextureFormat::RGBAFloat;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, isFloat ? GL_RGBA32F : GL_RGBA8, texture.width(), texture.height(),
                     texture.depth(), 0, GL_RGBA, isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, texture.data().data());
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
        t.version = texture.version();
    }
    return t.id;
}

void GlDevice::DoClear(const Color& color) {
    Bind();
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlDevice::DoSetViewport(const RectInt& rect) {
    Bind();
    glViewport(rect.x, rect.y, rect.width, rect.height);
    // Clears stay inside the camera's viewport.
    if (rect.x == 0 && rect.y == 0 && rect.width == width() && rect.height == height()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        // glClear ignores the viewport and obeys the scissor box, so a partial viewport needs
        // both.
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect.x, rect.y, rect.width, rect.height);
    }
}

// Only stored; each DoDraw sends it to the program it uses, because uniforms belong to a program.
void GlDevice::DoSetViewProjection(const Matrix4x4& viewProjection) { viewProjection_ = viewProjection; }

void GlDevice::DoDraw(const Mesh& mesh, int subMesh, const Material& material, std::span<const Matrix4x4> matrices,
                      int count, const MaterialPropertyBlock* properties) {
    Bind();
    DeleteReleased();
    Program& program = ProgramFor(material.shaderName());
    glUseProgram(program.id);
    if (program.viewProjection >= 0) glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, viewProjection_.m.data());

    // Uniforms: the block's value over the material's; absent ones are zero, so nothing leaks from
    // the previous draw with the same program.
    int unit = 0;
    for (const Uniform& u : program.uniforms) {
        const Material::Value* value = nullptr;
        auto it = material.properties().find(u.id);
        if (it != material.properties().end()) value = &it->second;
        // Both forms are filled from either kind of value: a float 0.5 gives a vec4 (0.5, 0, 0,
        // 0), and a vector gives a float its x. In the block a vector wins over a float of the
        // same name. Matrices and textures come from the material alone.
        float f = 0.0f;
        Vector4 v;
        if (value) {
            if (auto p = std::get_if<float>(value)) f = *p, v = {*p, 0, 0, 0};
            if (auto p = std::get_if<Vector4>(value)) v = *p, f = p->x;
        }
        if (properties) {
            if (auto p = properties->floats().find(u.id); p != properties->floats().end())
                f = p->second, v = {p->second, 0, 0, 0};
            if (auto p = properties->vectors().find(u.id); p != properties->vectors().end()) v = p->second, f = v.x;
        }
        switch (u.type) {
            case GL_FLOAT: glUniform1f(u.location, f); break;
            case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
            case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
            case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
            case GL_INT: glUniform1i(u.location, static_cast<GLint>(f)); break;
            case GL_FLOAT_MAT4: {
                Matrix4x4 m;
                if (value)
                    if (auto p = std::get_if<Matrix4x4>(value)) m = *p;
                glUniformMatrix4fv(u.location, 1, GL_FALSE, m.m.data());
                break;
            }
            case GL_SAMPLER_2D: {
                // The unit is selected before Upload, which binds to whichever is active. Units
                // count up from 0 in each draw.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                const auto* t = value ? std::get_if<std::shared_ptr<const Texture2D>>(value) : nullptr;
                if (t && *t)
                    Upload(**t);
                else
                    glBindTexture(GL_TEXTURE_2D, 0);
                glUniform1i(u.location, unit++);
                break;
            }
            case GL_SAMPLER_2D_ARRAY: {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                const auto* t = value ? std::get_if<std::shared_ptr<const Texture2DArray>>(value) : nullptr;
                if (t && *t)
                    Upload(**t);
                else
                    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
                glUniform1i(u.location, unit++);
                break;
            }
            default: break;
        }
    }
    glActiveTexture(GL_TEXTURE0);

    const GlMesh& m = Upload(mesh);
    (void)m;
    // Per-instance data, interleaved in the order of the program's instance inputs.
    const auto instances = static_cast<std::size_t>(count);
    const auto stride = static_cast<std::size_t>(program.instanceFloats);
    if (stride > 0) {
        // Grows to the largest draw so far and is not shrunk here, so steady frames do not
        // allocate. With a mat4 and a vec4 the stride is 20 floats, and the vec4 of instance 2
        // starts at float 16 + 2 * 20 = 56.
        if (staging_.size() < instances * stride) staging_.resize(instances * stride);
        std::size_t offset = 0;
        for (const InstanceInput& in : program.instanceInputs) {
            const auto n = static_cast<std::size_t>(in.components);
            const float* source = nullptr;
            std::size_t sourceStride = 0;
            if (in.matrixOfDraw) {
                // Reads `count` entries, as with the property arrays below, so each must hold at
                // least that many.
                source = matrices.data()->m.data();
                sourceStride = 16;
            } else if (properties && n == 16) {
                if (auto a = properties->matrixArrays().find(in.id); a != properties->matrixArrays().end())
                    source = a->second.data()->m.data(), sourceStride = 16;
            } else if (properties && n == 1) {
                if (auto a = properties->floatArrays().find(in.id); a != properties->floatArrays().end())
                    source = a->second.data(), sourceStride = 1;
            } else if (properties) {
                // Two- and three-component inputs also read from the vector array: the step is 4
                // floats, of which the first n are copied.
                if (auto a = properties->vectorArrays().find(in.id); a != properties->vectorArrays().end())
                    source = &a->second.data()->x, sourceStride = 4;
            }
            // Without an array every instance takes the material's value of that name.
            float constant[16] = {};
            if (!source) {
                if (auto it = material.properties().find(in.id); it != material.properties().end()) {
                    if (auto p = std::get_if<float>(&it->second)) constant[0] = *p;
                    if (auto p = std::get_if<Vector4>(&it->second)) std::memcpy(constant, &p->x, sizeof(float) * 4);
                    if (auto p = std::get_if<Matrix4x4>(&it->second))
                        std::memcpy(constant, p->m.data(), sizeof constant);
                }
                source = constant;
                // A step of 0 copies the same values to every instance; they stay zero when the
                // material has none either.
                sourceStride = 0;
            }
            float* out = staging_.data() + offset;
            for (std::size_t i = 0; i < instances; ++i, out += stride)
                std::memcpy(out, source + i * sourceStride, n * sizeof(float));
            offset += n;
        }
        const std::size_t bytes = instances * stride * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        if (bytes > instanceBufferBytes_) {
            instanceBufferBytes_ = bytes;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), staging_.data(), GL_STREAM_DRAW);
        } else {
            // Asking for fresh storage first lets the driver keep the old block for draws still in
            // flight, instead of making the copy wait for them.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBufferBytes_), nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging_.data());
        }
    }
    GLint maxAttributes = 16;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes);
    // The vertex array still holds the instance inputs of the last program drawn with this mesh.
    // Left enabled, they would go on reading with that program's layout.
    for (GLint l = kFirstInstanceLocation; l < maxAttributes; ++l) glDisableVertexAttribArray(static_cast<GLuint>(l));
    std::size_t offset = 0;
    for (const InstanceInput& in : program.instanceInputs) {
        const int columns = in.components == 16 ? 4 : 1;
        const int size = in.components == 16 ? 4 : in.components;
        for (int c = 0; c < columns; ++c) {
            const auto location = static_cast<GLuint>(in.location + c);
            glEnableVertexAttribArray(location);
            // The pointer is a byte offset into the bound instance buffer. A mat4 goes out as four
            // vec4 columns, at bytes 0, 16, 32 and 48 when it comes first.
            glVertexAttribPointer(
                location, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride * sizeof(float)),
                reinterpret_cast<void*>((offset + static_cast<std::size_t>(c * size)) * sizeof(float)));
            glVertexAttribDivisor(location, 1);
        }
        offset += static_cast<std::size_t>(in.components);
    }

    Blend(material.blendMode);
    const SubMesh& s = mesh.subMesh(subMesh);
    const bool wide = mesh.indexFormat() == IndexFormat::UInt32;
    // The index offset is in bytes: indexStart 6 gives 12 with 16-bit indices and 24 with 32-bit
    // ones.
    glDrawElementsInstanced(
        GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<void*>(static_cast<std::size_t>(s.indexStart) * (wide ? 4 : 2)), static_cast<GLsizei>(count));
    // Unbound so that later buffer calls cannot change this mesh's index binding.
    glBindVertexArray(0);
}

void GlDevice::DoPresent() {
    Bind();
    DeleteReleased();
    surface_->Swap();
}

// Rows come bottom row first, as GL has its origin in the lower left. glReadPixels waits for the
// drawing before it, so the pixels are complete.
std::vector<Color32> GlDevice::DoReadPixels(const RectInt& rect) {
    Bind();
    std::vector<Color32> pixels(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<WindowEvent> GlDevice::PollEvents() { return surface_->PollEvents(); }

}  // namespace Host
