// Registers the units of the platform layer in their start-up order.
#pragma once

void RegisterPlatformUnits();
