#pragma once
// One instanced draw batch of the sprite renderer: every sprite of a layer whose atlases share one
// pixel size. The key frames of its atlases are compiled once into a float texture (one texel per
// triangle corner: position and texture coordinate), the mesh only numbers the corners, and each
// sprite is one per-instance record (matrix, first texel and corner count of its frame, atlas slice,
// colour). Main thread only.
#include "host/CommandBuffer.h"
#include "host/Material.h"
#include "host/MaterialPropertyBlock.h"
#include "host/Matrix4x4.h"
#include "host/Mesh.h"
#include "host/Texture.h"
#include "host/Texture2DArray.h"
#include "presentation/FrameAnimComponent.h"
#include "util/FName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

class BaseRender;

// One compiled sequence. The arrays are shared with every sprite instance playing it.
struct KeyFrame {
    Util::FName name;
    float interval = 0.033f;
    bool loop = false;
    std::uint16_t frames = 0;
    std::shared_ptr<const std::vector<std::uint16_t>> offset;  // per frame: its first texel
    std::shared_ptr<const std::vector<std::uint8_t>> range;    // per frame: its corner count
};

class RenderUnit {
public:
    // One drawn sprite. Owned by the unit's list, referred to by the instance that uses it; it dies
    // when the unit removes it or clears, and the unit then tells that instance.
    struct EntityInfo {
        int sortedOrder = 0;
        std::uint16_t offset = 0;
        std::uint8_t range = 0;
        std::uint8_t texIndex = 0;
        Host::Vector4 color{1, 1, 1, 1};
        Host::Matrix4x4 matrix;

        BaseRender* owner = nullptr;
        RenderUnit* unit = nullptr;
        std::uint64_t serial = 0;  // arrival order: ties of sortedOrder keep it, frame after frame
    };

    static constexpr int kDataTexels = 65536;
    static constexpr int kDataSize = 256;  // the data texture is kDataSize x kDataSize
    static constexpr int kMaxFrameCorners = 255;

    // A unit owning its material (instancing enabled on it).
    RenderUnit(std::unique_ptr<Host::Material> material, std::string name);
    // A unit drawing with a material someone else owns and keeps alive longer (the shadow unit).
    RenderUnit(Host::Material* sharedMaterial, std::string name);
    ~RenderUnit();
    RenderUnit(const RenderUnit&) = delete;
    RenderUnit& operator=(const RenderUnit&) = delete;

    // The atlas index of `atlas`: its place in the atlas list, appended and compiled when new (and
    // the unit applied when `immediateApply`). -1 for a null atlas or when 255 atlases are taken.
    int InitAnims(const std::shared_ptr<const Host::Texture2D>& atlas, const std::vector<AnimStruct>& anims,
                  bool immediateApply);
    // Compiles the animations into the frame data.
    void InitAnims(const std::vector<AnimStruct>& anims);
    // Rebuilds the mesh, uploads the frame data, and (re)builds the texture array when the atlas
    // count grew.
    void Apply();
    // The fixed quad of the ground-shadow unit.
    void InitQuad();

    bool HasAnimSequence(Util::FName name) const;
    bool GetAnimInfo(Util::FName name, KeyFrame& info) const;
    // Null once the unit is cleared.
    EntityInfo* AddComponentEx(BaseRender* instance);
    void RemoveEntity(EntityInfo* record);
    std::pair<int, int> GetTextureRes() const;
    int Count() const { return static_cast<int>(entities_.size()); }
    void Render(Host::CommandBuffer& buffer, bool shadow);
    void Clear();

    const std::string& name() const { return name_; }
    const Host::Mesh& Mesh() const { return mesh_; }
    Host::Material* Material() const { return mat_; }
    Host::Material* ShadowMaterial() const { return shadowMat_.get(); }
    int MaxVert() const { return maxVert_; }
    int MaxTriangles() const { return maxTri_; }
    int VerticesCount() const { return static_cast<int>(vertices_.size()); }
    int TriangleCount() const { return static_cast<int>(triangles_.size()); }
    int DataOffset() const { return dataOffset_; }
    // The frame data: texel t is (x, y, u, v) of one corner; empty before the first compile.
    const std::vector<Host::Vector4>& Data() const { return data_; }
    const std::shared_ptr<Host::Texture2D>& DataTexture() const { return dataTex_; }
    const std::shared_ptr<Host::Texture2DArray>& TextureArray() const { return texture2DArray_; }
    const std::vector<std::shared_ptr<const Host::Texture2D>>& Textures() const { return lstTexture_; }
    // The records in draw order (as sorted by the last Render).
    const std::vector<std::unique_ptr<EntityInfo>>& Entities() const { return entities_; }
    // "entity:{records} meshV:{mesh vertices}"; empty once cleared.
    std::string GetRenderUnitInfo() const;

private:
    void Bind(Host::Material& material) const;

    std::string name_;
    std::unique_ptr<Host::Material> ownedMat_;
    Host::Material* mat_ = nullptr;
    std::unique_ptr<Host::Material> shadowMat_;
    Host::Mesh mesh_;
    Host::MaterialPropertyBlock mpb_;
    std::vector<std::unique_ptr<EntityInfo>> entities_;
    std::vector<std::unique_ptr<EntityInfo>> spare_;  // removed records, reused by the next add
    bool cleared_ = false;
    bool entityListDirty_ = true;
    std::uint64_t nextSerial_ = 0;

    std::vector<Host::Matrix4x4> render_matrix;
    std::vector<Host::Vector4> render_offset;
    std::vector<Host::Vector4> render_color;
    std::vector<float> render_texIndex;

    bool animated_ = false;  // has a sequence dictionary (every unit but the shadow unit)
    std::unordered_map<Util::FName, KeyFrame> dicSequence_;
    std::vector<std::shared_ptr<const Host::Texture2D>> lstTexture_;
    std::shared_ptr<Host::Texture2DArray> texture2DArray_;
    std::vector<Host::Vector4> data_;
    int dataOffset_ = 0;
    std::shared_ptr<Host::Texture2D> dataTex_;
    int maxVert_ = 0;
    int maxTri_ = 0;
    std::vector<Host::Vertex> vertices_;
    std::vector<std::uint16_t> triangles_;
};

}  // namespace Engine
