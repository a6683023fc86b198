// Registers the units of the printing layer in their start-up order.
#pragma once

void RegisterPrintUnits();
