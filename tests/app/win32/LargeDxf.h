// The generated drawings of the toolkit's benchmarks, written as text DXF so the program can open
// them as files.
#pragma once

#include <string>

// The large drawing of the regeneration benchmark: 1,000,000 lines, 100,000 arcs, 100,000 texts
// of 20 characters and 10,000 insertions of a 50-entity block, at the same places as there.
// False when the file cannot be written whole.
bool WriteLargeDxf(const std::string& path);

// The 300,000-entity drawing of the load and save benchmarks: 240,000 lines, 30,000 circles and
// 30,000 texts on a grid of 1,000 columns, at the same places as there.
bool WriteGeneratedDxf(const std::string& path);
