// Cave properties: the block after a cave's "[cave]" line, up to its "[map]" or "[objects]".
#ifndef CAVALITH_CAVEFILE_CAVE_PROPERTIES_H_
#define CAVALITH_CAVEFILE_CAVE_PROPERTIES_H_

namespace cavalith {

// Reads the property lines of the cave being read (CaveBeingRead) into its record and into
// CaveReadState, up to and including the map or objects tag that ends them, and sets
// HasMapSection. Warnings 0 and 4; errors 2, 16 and 22.
void ReadCaveProperties();

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_PROPERTIES_H_
