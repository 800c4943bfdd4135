#pragma once

#include "Libraries/Forests/PageLoader.h"
#include "Libraries/Forests/TreeLoader2D.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Forests
{
class GrassLayer;
class PagedGeometry;

// Grows every grass layer on the pages it is asked for: one mesh of upright quads per layer and page, placed where
// the layer's density map allows. Layers without material are skipped.
class GrassLoader : public PageLoader
{
public:
    static constexpr std::size_t MAX_GRASS_PER_PAGE = 65535; // blades of one layer on one page (16-bit indices)

    explicit GrassLoader(PagedGeometry* geometry);
    ~GrassLoader() override;

    // A layer with the defaults and no material, appended to the layers.
    GrassLayer* addLayer();
    // Removes and destroys the layer; nothing for a layer of another loader.
    void deleteLayer(GrassLayer* layer);
    const std::vector<std::unique_ptr<GrassLayer>>& getLayers() const { return layers; }

    void setHeightFunction(HeightFunction function, void* userData = nullptr);

    void loadPage(PageInfo& page) override;
    // The layers' shaders and sway; a layer whose material changed gives it to its entities on the loaded pages.
    void frameUpdate(float elapsed) override;

private:
    PagedGeometry* geometry;
    std::vector<std::unique_ptr<GrassLayer>> layers;
    HeightFunction heightFunction = nullptr;
    void* heightUserData = nullptr;
    unsigned meshCounter = 0; // makes the page meshes' names unique
};
}
