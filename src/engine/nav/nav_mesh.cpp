/*
 * Turns triangles into a walkable mesh with Recast and answers position and path queries on it
 * with Detour. The bake goes one way: triangles become height spans, then regions, contours and
 * polygons, and at last one Detour tile that the returned object owns. Each stage reads the result
 * of the one before, so their order is fixed, and a failing stage throws. Queries share one query
 * object and one filter, both created at the end of the bake.
 */
#include "engine/nav/nav_mesh.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

// NearestPoly returns refs as unsigned int because the header only forward-declares Detour; a
// 64-bit ref would be cut short there.
static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "poly refs are 32-bit in this build");

constexpr unsigned short kWalkFlag = 1;
// Sizes the stack buffers: at most this many path polygons, corners, and candidate polygons in
// SamplePosition.
constexpr int kMaxPath = 256;

// Frees a Recast object on any way out of the bake, including a throw from Check; a null
// allocation throws at once.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    explicit Owned(T* v) : p(v) {
        if (!p) throw std::runtime_error("navmesh: out of memory");
    }
    ~Owned() { Free(p); }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
};

void Check(bool ok, const char* stage) {
    if (!ok) throw std::runtime_error(std::string("navmesh bake failed: ") + stage);
}

}  // namespace

// The query points into the mesh, so it goes first. Both calls accept null, which lets a
// half-built object be destroyed when the bake throws.
NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::Bake(const NavGeometry& geo, const NavBakeSettings& s) {
    const int nv = static_cast<int>(geo.vertices.size());
    const int nt = static_cast<int>(geo.triangleCount());
    // Must come before the vertex access below, since taking element 0 of an empty vector is
    // undefined.
    if (nt == 0 || geo.indices.size() != static_cast<std::size_t>(nt) * 3)
        throw std::runtime_error("navmesh bake failed: no triangles");
    const float* verts = &geo.vertices[0].x;
    rcContext ctx(false);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants whole cells. Height and radius round up and climb rounds down, so rounding
    // never lets an agent through a tighter gap or up a higher step than asked. With a radius of
    // 0.5 and cells of 0.2, 2.5 becomes 3 cells, or 0.6 units; a climb of 0.35 with a cell height
    // of 0.1 becomes 3 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give a side length in cells and Recast takes an area: 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = s.detailSampleDistance * cfg.cs;
    cfg.detailSampleMaxError = s.detailSampleMaxError * cfg.ch;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    Owned<rcHeightfield, rcFreeHeightField> hf(rcAllocHeightfield());
    Check(rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch),
          "heightfield");
    // Up-facing triangles of walkable sources become walkable; obstacles stay solid only.
    std::vector<unsigned char> areas(nt, RC_NULL_AREA);
    // This call only sets the walkable area on triangles that are flat enough, judged by their
    // winding, and leaves the others alone. The obstacle loop has to follow it, or obstacle tops
    // would be marked again.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, geo.indices.data(), nt, areas.data());
    for (int i = 0; i < nt; ++i)
        if (!geo.walkable[i]) areas[i] = RC_NULL_AREA;
    Check(rcRasterizeTriangles(&ctx, verts, nv, geo.indices.data(), areas.data(), nt, *hf, cfg.walkableClimb),
          "rasterize");
    // This filter can turn spans walkable while the next two only take walkability away, so it
    // runs ahead of them.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    Check(rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf),
          "compact heightfield");
    // Before the erosion, so that agents keep their radius away from no-go volumes too.
    for (const auto& v : geo.noGo) {
        std::vector<float> verts;
        for (glm::vec2 p : v.footprint) verts.insert(verts.end(), {p.x, v.minY, p.y});
        // Only x and z of the footprint count; the heights come from the two range arguments.
        // Starting one cell lower catches a floor that lies right at the bottom of the volume
        // despite rounding to cells.
        rcMarkConvexPolyArea(&ctx, verts.data(), static_cast<int>(v.footprint.size()), v.minY - cfg.ch,
                             v.maxY, RC_NULL_AREA, *chf);
    }
    Check(rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf), "erode");
    // The region builder reads this distance field, so it is computed after the last change to the
    // areas.
    Check(rcBuildDistanceField(&ctx, *chf), "distance field");
    Check(rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea), "regions");
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    Check(rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset), "contours");
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    Check(rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh), "polygons");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    Check(rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh),
          "detail mesh");
    // Recast reports success for a mesh without polygons, so that case needs its own check.
    Check(pmesh->npolys > 0, "nothing walkable");
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these three in world units, not in the cells used by `cfg`.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof(params.bmin));
    std::memcpy(params.bmax, pmesh->bmax, sizeof(params.bmax));
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    Check(dtCreateNavMeshData(&params, &data, &dataSize), "detour data");

    std::unique_ptr<NavMesh> nav(new NavMesh());
    nav->settings_ = s;
    nav->mesh_ = dtAllocNavMesh();
    // The flag makes the mesh free `data`, but only once init has succeeded; until then the buffer
    // is still ours to free.
    if (!nav->mesh_ || dtStatusFailed(nav->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        throw std::runtime_error("navmesh bake failed: detour mesh");
    }
    nav->query_ = dtAllocNavMeshQuery();
    // 4096 caps the nodes one path search may visit.
    Check(nav->query_ && dtStatusSucceed(nav->query_->init(nav->mesh_, 4096)), "detour query");
    nav->filter_ = std::make_unique<dtQueryFilter>();
    nav->filter_->setIncludeFlags(0xFFFF);  // every area
    nav->filter_->setExcludeFlags(0);
    return nav;
}

int NavMesh::polygonCount() const {
    const dtNavMesh* m = mesh_;
    // The bake makes a single tile, so tile 0 holds all polygons.
    const dtMeshTile* tile = m->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

unsigned int NavMesh::NearestPoly(glm::vec3 point, glm::vec3 halfExtents, glm::vec3* nearest) const {
    dtPolyRef ref = 0;
    float out[3];
    // Finding nothing still counts as success in Detour, with ref 0. `nearest` is left untouched
    // in both failure cases.
    if (dtStatusFailed(query_->findNearestPoly(&point.x, &halfExtents.x, filter_.get(), &ref, out)) ||
        ref == 0)
        return 0;
    if (nearest) *nearest = {out[0], out[1], out[2]};
    return ref;
}

std::optional<glm::vec3> NavMesh::SamplePosition(glm::vec3 point, float maxDistance) const {
    // Written this way to turn away NaN along with 0 and negative distances.
    if (!(maxDistance > 0.0f)) return std::nullopt;
    // Detour searches a box: look at every polygon in it and keep the truly nearest point.
    glm::vec3 half(maxDistance);
    dtPolyRef polys[kMaxPath];
    int count = 0;
    query_->queryPolygons(&point.x, &half.x, filter_.get(), polys, &count, kMaxPath);
    std::optional<glm::vec3> best;
    float bestDist = maxDistance;
    for (int i = 0; i < count; ++i) {
        glm::vec3 c;
        if (dtStatusFailed(query_->closestPointOnPoly(polys[i], &point.x, &c.x, nullptr))) continue;
        float d = glm::distance(c, point);
        // Corners of the search box lie farther off than `maxDistance`: with 1, an offset of (1,
        // 0, 1) is about 1.41 away and is dropped. A point at exactly `maxDistance` still counts.
        if (d <= bestDist) {
            bestDist = d;
            best = c;
        }
    }
    return best;
}

std::optional<NavPath> NavMesh::CalculatePath(glm::vec3 from, glm::vec3 to) const {
    const glm::vec3 ext(2.0f, 4.0f, 2.0f);
    glm::vec3 start, end;
    dtPolyRef startRef = NearestPoly(from, ext, &start), endRef = NearestPoly(to, ext, &end);
    if (!startRef || !endRef) return std::nullopt;
    dtPolyRef path[kMaxPath];
    int n = 0;
    if (dtStatusFailed(
            query_->findPath(startRef, endRef, &start.x, &end.x, filter_.get(), path, &n, kMaxPath)) ||
        n == 0)
        return std::nullopt;
    NavPath result;
    // Detour also succeeds with a partial path, when the end is cut off or the buffer fills up.
    // Its last polygon then differs from `endRef`, and the end is moved onto that polygon.
    result.complete = path[n - 1] == endRef;
    if (!result.complete) query_->closestPointOnPoly(path[n - 1], &end.x, &end.x, nullptr);
    float corners[kMaxPath * 3];
    int nc = 0;
    query_->findStraightPath(&start.x, &end.x, path, n, corners, nullptr, nullptr, &nc, kMaxPath);
    for (int i = 0; i < nc; ++i)
        result.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return result;
}

}  // namespace engine
