#pragma once
// Registers the program's connection kinds and their parts under the class names that world
// settings use. Idempotent; runs before the first connection is made.
namespace NetDriver {

void RegisterNetParts();

}  // namespace NetDriver
