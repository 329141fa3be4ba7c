// The packager registry of the harnesses: the product's own registry, compiled into the harness
// with a way to empty it between inputs, so that it neither grows from input to input nor
// carries one input's packagers into the next.
#pragma once

// Empties the registry. With `release`, the packagers, their names and aliases are freed too;
// without it they are left to whoever already freed them (an AllocationScope).
void emptyPackagerRegistry(bool release);
