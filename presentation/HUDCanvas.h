#pragma once
// The batched battle HUD: each kind of element has one canvas, a scene object with one mesh and one
// material, and every element of that kind is a run of quads inside that mesh. Creating elements or
// changing their content rebuilds the mesh once at the canvas's next update; moving, scaling, fading
// or recolouring an element patches only its own slice. Main thread only.
#include "host/GameObject.h"
#include "host/Material.h"
#include "host/Math.h"
#include "host/Mesh.h"
#include "host/Renderer.h"
#include "host/Sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class BaseHUDGraphic;

class IHUDInfo {
public:
    virtual ~IHUDInfo() = default;
    virtual const std::string& GetKey() const = 0;
    virtual std::shared_ptr<const Host::Texture2D> GetTexture() const = 0;
};

class IHUDCanvas {
public:
    virtual ~IHUDCanvas() = default;
    virtual void RefreshRender() = 0;
    virtual void UpdateVertices(const BaseHUDGraphic& element) = 0;
    virtual void UpdateColor(const BaseHUDGraphic& element) = 0;
    virtual void UpdateUv(const BaseHUDGraphic& element) = 0;
};

// A sprite's texture coordinates in the order the HUD lays them: top left, top right, bottom left,
// bottom right (corners 0 to 3 of a quad take numbers 2, 3, 0 and 1).
std::array<Host::Vector2, 4> HudSpriteUv(const Host::Sprite& sprite);

class BaseHUDGraphic {
public:
    static constexpr float PixelsUnit = 100.0f;

    virtual ~BaseHUDGraphic() = default;

    void SetContext(IHUDCanvas* canvas) { context = canvas; }
    // Lays the element into the canvas mesh at `offset` (its first vertex).
    void CalcTriangles(int offset);
    virtual void Start();
    virtual void OnDestroy();

    const Host::Vector3& Position() const { return position; }
    void SetPosition(const Host::Vector3& value);
    float Scale() const { return scale; }
    void SetScale(float value);  // clamped to 0 or more
    float Alpha() const { return alpha; }
    void SetAlpha(float value);  // clamped to 0 to 1
    const Host::Color& Color() const { return color; }
    void SetColor(const Host::Color& value);
    bool Enable() const { return enable; }
    void SetEnable(bool value);

    bool IsDestroy() const { return isDestroy; }
    bool IsInitMesh() const { return isInitMesh; }
    int DrawCount() const { return drawCount; }
    float GraphicWidth() const { return graphicWidth; }
    int Offset() const { return offset; }
    const std::vector<Host::Vector3>& Vertices() const { return vertices; }
    const std::vector<Host::Color>& Colors() const { return colors; }
    const std::vector<Host::Vector2>& Uvs() const { return uvs; }
    const std::vector<std::uint32_t>& Triangles() const { return triangles; }

    // Rebuilds the quads after the content changed. Once laid into the mesh, a content change waits
    // for the canvas's rebuild: nothing is patched at the old place meanwhile.
    void UpdateMeshInfo();

protected:
    virtual const Host::Sprite* GetSprite(int quad) const = 0;
    virtual int SetDrawCount() = 0;
    virtual float CalcCenterPosX(int quad) const;
    virtual float CalcGraphicWidth() const = 0;
    virtual bool IsDrawColor(int /*quad*/) const { return true; }
    // Geometry of every quad, then the patch.
    virtual void UpdateVertices();
    void CalcVertices();
    void UpdateColors();
    void WriteUv(int quad, const Host::Sprite* sprite);
    void PatchUv();
    float SpriteWidth(const Host::Sprite* sprite) const;

    IHUDCanvas* context = nullptr;
    bool isInitMesh = false;
    bool isDestroy = false;
    int drawCount = 0;
    int offset = 0;
    float graphicWidth = 0.0f;
    std::vector<Host::Vector3> vertices;
    std::vector<Host::Color> colors;
    std::vector<Host::Vector2> uvs;
    std::vector<std::uint32_t> triangles;
    Host::Vector3 position{0, 0, 0};
    float scale = 1.0f;
    float alpha = 1.0f;
    Host::Color color{1, 1, 1, 1};
    bool enable = true;
};

// Draws a canvas mesh; patches made since the last draw reach the mesh first, in one upload.
class HUDCanvasRenderer final : public Host::Renderer {
public:
    std::shared_ptr<Host::Mesh> mesh;
    std::vector<Host::Vertex>* pending = nullptr;  // the canvas's vertex array
    bool* dirty = nullptr;
    // Uploads pending patches now (the canvas's update also does).
    void Flush();

protected:
    bool GetDrawable(Host::Drawable& out) override;
};

// The canvas of elements T described by package records I.
template <class T, class I>
class BaseHUDCanvas : public IHUDCanvas {
public:
    static constexpr const char* kShader = "MyParticles/Alpha Blended";

    int Layer = 0;  // "Default"
    int SortingOrder = 1;

    virtual ~BaseHUDCanvas() { DestroyCanvas(); }

    // Sets the canvas up from the package's records; with none, no canvas object is made.
    void Initial(const std::vector<I>& infos) {
        huds.clear();
        hudPool.clear();
        ++generation_;
        hudInfos.clear();
        order_.clear();
        for (const I& info : infos) {
            auto [it, added] = hudInfos.emplace(info.GetKey(), info);
            if (added) order_.push_back(&it->second);
        }
        if (!infos.empty()) InitMesh(infos.front().GetTexture());
        OnInitial();
    }
    // A ready element, reused from the pool when there is one.
    T* CreateHUD() {
        T* element;
        if (hudPool.empty()) {
            huds.push_back(std::make_unique<T>());
            element = huds.back().get();
            element->SetContext(this);
        } else {
            element = hudPool.Pop();
        }
        element->Start();
        refreshRender = true;
        return element;
    }
    void DestroyHUD(T* element) {
        if (!element || element->IsDestroy()) return;
        element->OnDestroy();
        hudPool.Push(element);
    }
    // The record of that key; an empty one (no key, no sprites) for a key the package lacks.
    const I& GetHUDInfo(std::string_view key) const {
        static const I empty{};
        auto it = hudInfos.find(key);
        return it == hudInfos.end() ? empty : it->second;
    }
    void RefreshRender() override { refreshRender = true; }
    void UpdateVertices(const BaseHUDGraphic& e) override {
        Patch(
            e, [](Host::Vertex& v, const BaseHUDGraphic& g, std::size_t i) { v.pos = g.Vertices()[i]; },
            e.Vertices().size());
    }
    void UpdateColor(const BaseHUDGraphic& e) override {
        Patch(
            e, [](Host::Vertex& v, const BaseHUDGraphic& g, std::size_t i) { v.color = ToColor32(g.Colors()[i]); },
            e.Colors().size());
    }
    void UpdateUv(const BaseHUDGraphic& e) override {
        Patch(
            e, [](Host::Vertex& v, const BaseHUDGraphic& g, std::size_t i) { v.uv = g.Uvs()[i]; }, e.Uvs().size());
    }
    // A due rebuild, then the concrete canvas's step; patches reach the mesh at the end.
    void Update(float delta) {
        if (refreshRender) {
            refreshRender = false;
            BuildMeshRender();
        }
        OnUpdate(delta);
        if (HUDCanvasRenderer* r = renderer_.Get()) r->Flush();
    }
    void Dispose() {
        DestroyCanvas();
        huds.clear();
        hudPool.clear();
        ++generation_;
        OnDispose();
    }
    // Raised by each Initial and Dispose: an element made under an older value is gone.
    int Generation() const { return generation_; }

    const std::vector<std::unique_ptr<T>>& Huds() const { return huds; }
    std::size_t PoolCount() const { return hudPool.size(); }
    const Host::Mesh* Mesh() const { return mesh_.get(); }
    Host::GameObject* CanvasObject() const { return go.Get(); }
    const Host::Material* CanvasMaterial() const { return material_.get(); }
    int RebuildCount() const { return rebuilds_; }
    bool RefreshDue() const { return refreshRender; }

protected:
    virtual void OnInitial() {}
    virtual void OnUpdate(float /*delta*/) {}
    virtual void OnDispose() {}

    std::vector<std::unique_ptr<T>> huds;
    std::map<std::string, I, std::less<>> hudInfos;
    // Destroyed elements in the order they were destroyed; a ring that keeps its storage.
    struct Pool {
        std::vector<T*> slots;
        std::size_t head = 0, count = 0;
        bool empty() const { return count == 0; }
        std::size_t size() const { return count; }
        void clear() { head = count = 0; }
        void Push(T* e) {
            if (count == slots.size()) {  // full: unroll into a larger ring
                std::vector<T*> grown(slots.size() * 2 + 8);
                for (std::size_t i = 0; i < count; ++i) grown[i] = slots[(head + i) % slots.size()];
                slots.swap(grown);
                head = 0;
            }
            slots[(head + count++) % slots.size()] = e;
        }
        T* Pop() {
            T* e = slots[head];
            head = (head + 1) % slots.size();
            --count;
            return e;
        }
    } hudPool;
    std::vector<const I*> order_;  // the records in package order
    bool refreshRender = false;

private:
    static Host::Color32 ToColor32(const Host::Color& c) {
        auto b = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return {b(c.r), b(c.g), b(c.b), b(c.a)};
    }
    template <class F>
    void Patch(const BaseHUDGraphic& e, F&& write, std::size_t count) {
        if (!e.IsInitMesh() || e.Offset() < 0) return;
        const std::size_t first = static_cast<std::size_t>(e.Offset());
        // A slice that no longer fits (content changed since the mesh was laid) waits for the rebuild.
        if (first + count > meshVertices_.size()) return;
        for (std::size_t i = 0; i < count; ++i) write(meshVertices_[first + i], e, i);
        dirty_ = true;
    }
    void InitMesh(const std::shared_ptr<const Host::Texture2D>& texture) {
        DestroyCanvas();
        Host::GameObject* object = Host::GameObject::Create(T::kObjectName);
        object->SetLayer(Layer);
        material_ = std::make_shared<Host::Material>(kShader);
        material_->renderQueue = Host::RenderQueue::Transparent;
        material_->blendMode = Host::BlendMode::Alpha;
        if (texture) material_->SetTexture("_MainTex", texture);
        // The shader doubles its tint: grey leaves the package's colours as they are.
        material_->SetColor("_TintColor", {0.5f, 0.5f, 0.5f, 0.5f});
        mesh_ = std::make_shared<Host::Mesh>();
        auto* renderer = object->AddComponent<HUDCanvasRenderer>();
        renderer->mesh = mesh_;
        renderer->sharedMaterial = material_;
        renderer->sortingOrder = SortingOrder;
        renderer->pending = &meshVertices_;
        renderer->dirty = &dirty_;
        renderer->propertyBlock.SetVectorArray("_color", {Host::Vector4(1, 1, 1, 1)});
        go = object;
        renderer_ = renderer;
    }
    void DestroyCanvas() {
        if (HUDCanvasRenderer* r = renderer_.Get()) r->pending = nullptr, r->dirty = nullptr;
        if (Host::GameObject* object = go.Get()) Host::GameObject::Destroy(object);
        go.Reset();
        renderer_.Reset();
        mesh_.reset();
        material_.reset();
        meshVertices_.clear();
    }
    void BuildMeshRender() {
        ++rebuilds_;
        meshVertices_.clear();
        indices_.clear();
        int at = 0;
        for (const auto& e : huds) {
            e->CalcTriangles(at);
            for (std::size_t i = 0; i < e->Vertices().size(); ++i)
                meshVertices_.push_back({e->Vertices()[i], ToColor32(e->Colors()[i]), e->Uvs()[i]});
            indices_.insert(indices_.end(), e->Triangles().begin(), e->Triangles().end());
            at += 4 * e->DrawCount();
        }
        if (!mesh_) return;
        mesh_->Clear();
        mesh_->SetVertices(meshVertices_);
        mesh_->SetIndices(std::span<const std::uint32_t>(indices_));
        dirty_ = false;
    }

    Host::Ref<Host::GameObject> go;
    Host::Ref<HUDCanvasRenderer> renderer_;
    std::shared_ptr<Host::Mesh> mesh_;
    std::shared_ptr<Host::Material> material_;
    std::vector<Host::Vertex> meshVertices_;
    std::vector<std::uint32_t> indices_;
    bool dirty_ = false;
    int generation_ = 0;
    int rebuilds_ = 0;
};

}  // namespace Engine
