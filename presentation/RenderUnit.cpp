/*
 * Draws many sprites that share one material with a single instanced call. InitAnims flattens the
 * sprite frames into a texel array and records where each frame starts, and Apply turns the
 * texels, the atlases and one common mesh into the objects the material uses. AddComponentEx gives
 * a sprite a record that holds its matrix, colour, frame range and atlas index; Render sorts the
 * records and copies them into per-instance arrays. Records belong to the unit, and their owners
 * are told through ForgetRecord before a record is recycled or destroyed. Clear ends the unit for
 * good: no record can be added after it.
 */
#include "presentation/RenderUnit.h"

#include "engine/EngineLogger.h"
#include "host/Shader.h"
#include "presentation/BaseRender.h"
#include "util/MainThread.h"

#include <algorithm>

namespace Engine {
namespace {

struct PropertyIds {
    int dataTex = Host::Shader::PropertyToID("_dataTex");
    int texArr = Host::Shader::PropertyToID("_TexArr");
    int color = Host::Shader::PropertyToID("_Color");
    int param = Host::Shader::PropertyToID("_param");
    int instanceColor = Host::Shader::PropertyToID("_color");
    int offset = Host::Shader::PropertyToID("_offset");
    int texIndex = Host::Shader::PropertyToID("_texIndex");
};

// The static is built on the first call, so the names are looked up once, when something is first
// rendered.
const PropertyIds& Ids() {
    static const PropertyIds ids;
    return ids;
}

bool DrawsBefore(const std::unique_ptr<RenderUnit::EntityInfo>& a, const std::unique_ptr<RenderUnit::EntityInfo>& b) {
    if (a->sortedOrder != b->sortedOrder) return a->sortedOrder < b->sortedOrder;
    // Serials grow with each added record, so no two records of a unit tie; without this,
    // std::sort could swap equal orders from one frame to the next.
    return a->serial < b->serial;
}

// Insertion sort: from the last frame the list is sorted but for the few records whose order
// changed, so this is about one pass. Past a budget of moves it gives up (the list stays a
// permutation) and the caller sorts outright; both give the one order of (sortedOrder, serial).
bool InsertionSort(std::vector<std::unique_ptr<RenderUnit::EntityInfo>>& list) {
    // For 100 records this allows 464 single-step moves before the caller falls back to std::sort.
    std::size_t budget = 4 * list.size() + 64;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (!DrawsBefore(list[i], list[i - 1])) continue;
        std::unique_ptr<RenderUnit::EntityInfo> record = std::move(list[i]);
        std::size_t j = i;
        bool spent = false;
        while (j > 0 && DrawsBefore(record, list[j - 1])) {
            list[j] = std::move(list[j - 1]);
            --j;
            if (--budget == 0) {
                spent = true;
                break;
            }
        }
        // The held record must go back into the gap even when the budget is spent; otherwise the
        // list would keep a null entry and lose a sprite.
        list[j] = std::move(record);
        if (spent) return false;
    }
    return true;
}

}  // namespace

// mat_ is read from ownedMat_, and members are initialised in declaration order, so ownedMat_ has
// to be declared before mat_.
RenderUnit::RenderUnit(std::unique_ptr<Host::Material> material, std::string name)
    : name_(std::move(name)), ownedMat_(std::move(material)), mat_(ownedMat_.get()) {
    if (mat_) mat_->enableInstancing = true;
}

// The material is only borrowed here: ownedMat_ stays empty, so Clear drops the pointer without
// destroying it, and the material must outlive its use by the unit.
RenderUnit::RenderUnit(Host::Material* sharedMaterial, std::string name)
    : name_(std::move(name)), mat_(sharedMaterial) {
    if (mat_) mat_->enableInstancing = true;
}

RenderUnit::~RenderUnit() {
    if (!cleared_) Clear();
}

int RenderUnit::InitAnims(const std::shared_ptr<const Host::Texture2D>& atlas, const std::vector<AnimStruct>& anims,
                          bool immediateApply) {
    if (!atlas) return -1;
    // A known atlas returns its index at once, and the anims passed with it are not read.
    for (std::size_t i = 0; i < lstTexture_.size(); ++i)
        if (lstTexture_[i] == atlas) return static_cast<int>(i);
    // The atlas index is a byte and 255 means none.
    if (lstTexture_.size() >= 255) {
        EngineLogger::LogErrorFormat("RenderUnit {0}: no atlas index left", name_);
        return -1;
    }
    lstTexture_.push_back(atlas);
    InitAnims(anims);
    // Without immediateApply the new frames and atlas stay in the CPU-side lists until Apply is
    // called, which lets several atlases share one rebuild.
    if (immediateApply) Apply();
    return static_cast<int>(lstTexture_.size()) - 1;
}

void RenderUnit::InitAnims(const std::vector<AnimStruct>& anims) {
    animated_ = true;
    // The texel store is made by the first call only; later calls append at dataOffset_, so the
    // offsets already given out stay valid.
    if (data_.empty()) {
        data_.assign(kDataTexels, Host::Vector4{});
        dataTex_ = std::make_shared<Host::Texture2D>(kDataSize, kDataSize, Host::TextureFormat::RGBAFloat);
        dataTex_->filterMode = Host::FilterMode::Point;
    }
    for (const AnimStruct& anim : anims) {
        const Util::FName name(anim.name);
        KeyFrame info;
        info.name = name;
        info.interval = anim.interval;
        info.loop = anim.loop;
        if (!anim.keyframes.empty()) {
            // A frame's corner count is one byte: a sprite with more corners refuses its whole
            // animation before anything of it is written.
            bool fits = anim.keyframes.size() <= 65535;
            for (const auto& sprite : anim.keyframes) {
                const std::size_t n = sprite ? sprite->triangles.size() : 0;
                if (n > kMaxFrameCorners) {
                    EngineLogger::LogErrorFormat("anim frame corners overflow! {0}:{1}", anim.name, n);
                    fits = false;
                    break;
                }
            }
            // The refused animation gets no entry in dicSequence_, so HasAnimSequence reports
            // false for it, while the following ones are still loaded.
            if (!fits) continue;
            auto offset = std::make_shared<std::vector<std::uint16_t>>(anim.keyframes.size());
            auto range = std::make_shared<std::vector<std::uint8_t>>(anim.keyframes.size());
            for (std::size_t j = 0; j < anim.keyframes.size(); ++j) {
                const Host::Sprite* sprite = anim.keyframes[j].get();
                const int n = sprite ? static_cast<int>(sprite->triangles.size()) : 0;
                if (sprite) maxVert_ = std::max(maxVert_, static_cast<int>(sprite->vertices.size()));
                // The largest corner count over all animations sets the size of the one mesh that
                // Apply builds for every instance.
                maxTri_ = std::max(maxTri_, n);
                // A frame may end exactly at the last texel; it then starts below it.
                (*offset)[j] = static_cast<std::uint16_t>(dataOffset_ & 0xFFFF);
                (*range)[j] = static_cast<std::uint8_t>(n);
                // The room is checked before the frame's texels are written. Returning leaves this
                // animation unregistered and the ones after it unread.
                if (dataOffset_ + n > kDataTexels) {
                    EngineLogger::LogError("anim data overflow!");
                    return;
                }
                // Triangle corners are stored without sharing, one texel each, as x, y, u, v. A
                // four-vertex sprite with six indices that starts at offset 100 fills texels 100
                // to 105, and the next frame starts at 106.
                for (int k = 0; k < n; ++k) {
                    const std::uint16_t v = sprite->triangles[static_cast<std::size_t>(k)];
                    Host::Vector4& texel = data_[static_cast<std::size_t>(dataOffset_ + k)];
                    if (v < sprite->vertices.size() && v < sprite->uv.size()) {
                        texel = {sprite->vertices[v].x, sprite->vertices[v].y, sprite->uv[v].x, sprite->uv[v].y};
                    } else {
                        EngineLogger::LogErrorFormat("sprite {0}: corner {1} names no vertex", sprite->name, k);
                        // A zero texel keeps the place of the bad corner, so the corners after it
                        // still line up with the frame's range.
                        texel = {};
                    }
                }
                dataOffset_ += n;
            }
            info.frames = static_cast<std::uint16_t>(anim.keyframes.size());
            info.offset = std::move(offset);
            info.range = std::move(range);
        }
        // A later animation of the same name replaces the earlier one. One without keyframes is
        // registered too, with no offset or range list.
        dicSequence_.insert_or_assign(name, std::move(info));
    }
}

void RenderUnit::Bind(Host::Material& material) const {
    if (dataTex_) material.SetTexture("_dataTex", std::shared_ptr<const Host::Texture2D>(dataTex_));
    if (texture2DArray_) material.SetTexture("_TexArr", std::shared_ptr<const Host::Texture2DArray>(texture2DArray_));
}

void RenderUnit::Apply() {
    if (maxVert_ <= 0 || maxTri_ <= 0) {
        EngineLogger::LogErrorFormat("Apply Error! vert{0}/tri{1} invalid!", maxVert_, maxTri_);
        return;
    }
    // Whole triangles: a frame of a partial triangle leaves its last corners to the discard.
    const int corners = (maxTri_ + 2) / 3 * 3;
    vertices_.assign(static_cast<std::size_t>(corners), Host::Vertex{});
    triangles_.resize(static_cast<std::size_t>(corners));
    for (int v = 0; v < corners; ++v) {
        // A vertex carries nothing but its own number in x; the shape of a sprite lies in the data
        // texture, at the offset sent with each instance.
        vertices_[static_cast<std::size_t>(v)].pos = {static_cast<float>(v), 0, 0};
        triangles_[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(v);
    }
    mesh_.Clear();
    mesh_.SetVertices(vertices_);
    mesh_.SetIndices(triangles_);

    if (dataTex_) dataTex_->SetPixels(data_);

    // Rebuilt whenever the atlas list grew, so an atlas first seen during play draws its own pixels.
    if (!lstTexture_.empty() &&
        (!texture2DArray_ || texture2DArray_->depth() != static_cast<int>(lstTexture_.size()))) {
        const Host::Texture2D& first = *lstTexture_.front();
        auto array = std::make_shared<Host::Texture2DArray>(first.width(), first.height(),
                                                            static_cast<int>(lstTexture_.size()), first.format());
        array->filterMode = first.filterMode;
        for (std::size_t i = 0; i < lstTexture_.size(); ++i) {
            const Host::Texture2D& atlas = *lstTexture_[i];
            if (atlas.width() != first.width() || atlas.height() != first.height() ||
                atlas.format() != first.format()) {
                // The slice is left without a copy but keeps its number, so the indices InitAnims
                // returned for the other atlases still fit.
                EngineLogger::LogErrorFormat("RenderUnit {0}: atlas {1} does not match the first atlas", name_, i);
                continue;
            }
            array->CopyFrom(static_cast<int>(i), atlas);
        }
        texture2DArray_ = std::move(array);
    }
    // A rebuilt array is a new object, so both materials have to be pointed at it again.
    if (mat_) Bind(*mat_);
    if (shadowMat_) Bind(*shadowMat_);
}

// Builds a fixed square of 0.3 units in place of animation data. It does not set animated_, so
// Render sends just the matrices for such a unit.
void RenderUnit::InitQuad() {
    const Host::Color32 none{0, 0, 0, 0};
    vertices_ = {{{-0.15f, -0.15f, 0}, none, {0, 0}},
                 {{-0.15f, 0.15f, 0}, none, {0, 1}},
                 {{0.15f, 0.15f, 0}, none, {1, 1}},
                 {{0.15f, -0.15f, 0}, none, {1, 0}}};
    triangles_ = {0, 1, 2, 0, 2, 3};
    mesh_.Clear();
    mesh_.SetVertices(vertices_);
    mesh_.SetIndices(triangles_);
}

bool RenderUnit::HasAnimSequence(Util::FName name) const { return animated_ && dicSequence_.count(name) != 0; }

// The copy shares the offset and range lists through their shared pointers, so they outlive a
// Clear of the unit. On false, info is left untouched.
bool RenderUnit::GetAnimInfo(Util::FName name, KeyFrame& info) const {
    if (!animated_) return false;
    auto it = dicSequence_.find(name);
    if (it == dicSequence_.end()) return false;
    info = it->second;
    return true;
}

RenderUnit::EntityInfo* RenderUnit::AddComponentEx(BaseRender* instance) {
    QUOR_ASSERT_MAIN_THREAD("RenderUnit::AddComponentEx");
    if (cleared_) return nullptr;
    std::unique_ptr<EntityInfo> record;
    // Removed records are reused, and resetting one to its defaults keeps the last owner's colour,
    // order or frame from showing up on the new sprite.
    if (!spare_.empty()) {
        record = std::move(spare_.back());
        spare_.pop_back();
        *record = EntityInfo{};
    } else {
        record = std::make_unique<EntityInfo>();
    }
    record->owner = instance;
    record->unit = this;
    record->serial = nextSerial_++;
    // The list holds pointers, so sorting or growing it never moves the record itself; the address
    // returned below holds until the record is removed or the unit cleared.
    entities_.push_back(std::move(record));
    entityListDirty_ = true;
    return entities_.back().get();
}

void RenderUnit::RemoveEntity(EntityInfo* record) {
    auto it = std::find_if(entities_.begin(), entities_.end(), [record](const auto& e) { return e.get() == record; });
    // Only the address has been compared so far, so a null pointer or a record of another unit
    // ends here without being read.
    if (it == entities_.end()) return;
    // The owner lets go first, since the record may soon be handed to another sprite.
    if (record->owner) record->owner->ForgetRecord(record);
    record->owner = nullptr;
    spare_.push_back(std::move(*it));
    entities_.erase(it);
    entityListDirty_ = true;
}

std::pair<int, int> RenderUnit::GetTextureRes() const {
    if (lstTexture_.empty()) return {0, 0};
    return {lstTexture_.front()->width(), lstTexture_.front()->height()};
}

void RenderUnit::Render(Host::CommandBuffer& buffer, bool shadow) {
    QUOR_ASSERT_MAIN_THREAD("RenderUnit::Render");
    if (entities_.empty() || !mat_) return;
    const PropertyIds& ids = Ids();
    // Equal orders keep their arrival order, so the draw order is the same every frame.
    if (!InsertionSort(entities_)) std::sort(entities_.begin(), entities_.end(), DrawsBefore);
    const std::size_t n = entities_.size();
    // The arrays keep their storage: sized to the record count, they only grow.
    render_matrix.resize(n);
    for (std::size_t i = 0; i < n; ++i) render_matrix[i] = entities_[i]->matrix;
    if (animated_) {
        render_offset.resize(n);
        render_color.resize(n);
        render_texIndex.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const EntityInfo& e = *entities_[i];
            render_color[i] = e.color;
            render_offset[i] = {static_cast<float>(e.offset), static_cast<float>(e.range), 0, 0};
            render_texIndex[i] = static_cast<float>(e.texIndex);
        }
        // The arrays are filled after the sort, so entry i of each belongs to the same sprite as
        // matrix i. The shadow and the main draw both read this block.
        mpb_.SetVectorArray(ids.instanceColor, render_color);
        mpb_.SetVectorArray(ids.offset, render_offset);
        mpb_.SetFloatArray(ids.texIndex, render_texIndex);
    }
    // Nothing compiled yet: there is no mesh to draw the records with.
    if (mesh_.subMeshCount() == 0) {
        entityListDirty_ = false;
        return;
    }
    const int count = static_cast<int>(n);
    if (animated_) {
        // The shadow goes into the buffer before the sprites, so that they are drawn over it.
        if (shadow) {
            if (!shadowMat_) {
                // The copy is made on the first shadow draw and then kept; from then on Apply
                // binds new textures to it as well.
                shadowMat_ = std::make_unique<Host::Material>(*mat_);
                Bind(*shadowMat_);
            }
            shadowMat_->SetVector(ids.color, {0, 0, 0, 0.3f});
            shadowMat_->SetVector(ids.param, {-0.3f, 0.1f, -0.3f, 0});
            buffer.DrawMeshInstanced(mesh_, 0, *shadowMat_, 0, render_matrix, count, &mpb_);
        }
        // The colour and parameters are set on every call, because a shared material may have been
        // changed elsewhere since the last one.
        mat_->SetVector(ids.color, {1, 1, 1, 1});
        mat_->SetVector(ids.param, {0, 0, 1, 0});
    }
    buffer.DrawMeshInstanced(mesh_, 0, *mat_, 0, render_matrix, count, &mpb_);
    entityListDirty_ = false;
}

void RenderUnit::Clear() {
    if (cleared_) {
        EngineLogger::LogWarning("invalid operation!!");
        return;
    }
    cleared_ = true;
    for (auto& e : entities_) {
        // Owners hold bare pointers to these records, so they must drop them before the list is
        // cleared.
        if (e->owner) e->owner->ForgetRecord(e.get());
        e->owner = nullptr;
    }
    entities_.clear();
    spare_.clear();
    dicSequence_.clear();
    animated_ = false;
    vertices_.clear();
    triangles_.clear();
    mesh_.Clear();
    ownedMat_.reset();
    // For an owned material this pointer dangles after the reset above; null also makes a later
    // Render return early.
    mat_ = nullptr;
    shadowMat_.reset();
    lstTexture_.clear();
    render_matrix.clear();
    render_offset.clear();
    render_color.clear();
    render_texIndex.clear();
    mpb_.Clear();
    data_.clear();
    // clear() alone keeps the capacity; this asks for the memory of the whole texel array to be
    // given back.
    data_.shrink_to_fit();
    texture2DArray_.reset();
    dataTex_.reset();
}

std::string RenderUnit::GetRenderUnitInfo() const {
    if (cleared_) return {};
    return Util::Format("entity:{0} meshV:{1}", Count(), mesh_.vertexCount());
}

}  // namespace Engine
