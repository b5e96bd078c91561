#pragma once
// Registers the engine's own component types (colliders, cameras, widgets, ...). Idempotent.

namespace lootvale::platform {
void RegisterPlatformTypes();

// One per engine part, each defined next to its types.
void RegisterCollisionTypes();
void RegisterAnimationTypes();
void RegisterCameraTypes();
void RegisterUiTypes();
void RegisterRenderTypes();
}  // namespace lootvale::platform
