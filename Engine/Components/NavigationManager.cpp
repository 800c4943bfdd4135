#include "Engine/Components/NavigationManager.h"

#include "Engine/Components/NavigationPlugins.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

NavigationManager::NavigationManager()
    : navMeshQuery(dtAllocNavMeshQuery()),
      allocator(new LinearAllocator(ALLOCATOR_CAPACITY)),
      compressor(new LZ4Compressor()),
      meshProcess(new MeshProcess()),
      buildContext(new BuildContext())
{
    resetSettings();
}

NavigationManager::~NavigationManager()
{
    dtFreeNavMeshQuery(navMeshQuery);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(navMesh);
    delete allocator;
    delete compressor;
    delete meshProcess;
    delete buildContext;
}

void NavigationManager::resetSettings()
{
    walkableSlopeAngle = 45.0f;
    walkableHeight = 2.0f;
    walkableClimb = 3.9f;
    walkableRadius = 1.6f;
    maxEdgeLength = 12.0f;
    maxSimplificationError = 3.0f;
    minRegionArea = 4.0f;
    mergeRegionArea = 20.0f;
    cellSize = 1.0f;
    cellHeight = 0.2f;
}

void NavigationManager::clearNavMesh()
{
    dtFreeNavMesh(navMesh);
    navMesh = nullptr;
    clearDebugMesh();
}

void NavigationManager::clearDebugMesh()
{
}
