// Registers the units of the window layer in their start-up order.
#pragma once

void RegisterQtUnits();
