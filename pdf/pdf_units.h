// Registration of the PDF writer's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the PDF units.
void RegisterPdfUnits();
