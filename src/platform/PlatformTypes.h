#pragma once
// Registers the engine's own component types (colliders, cameras, widgets, ...). Idempotent.

namespace lootvale::platform {
void RegisterPlatformTypes();
}
