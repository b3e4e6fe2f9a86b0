/*
 * Builds the full list of factory sounds by passing one vector through every per-category add
 * function in turn. Each function only appends, so the category order in the result is the call
 * order in recipes().
 */
#pragma once
// The factory sounds, one recipe each, gathered from the per-category files.

#include <vector>

#include "ostrel/src/factory/patch.h"

namespace ostrel::factory {

void add_bass(std::vector<Recipe>& out);
void add_bell(std::vector<Recipe>& out);
void add_brass(std::vector<Recipe>& out);
void add_ensemble(std::vector<Recipe>& out);
void add_keys(std::vector<Recipe>& out);
void add_lead(std::vector<Recipe>& out);
void add_pad(std::vector<Recipe>& out);
void add_pluck(std::vector<Recipe>& out);
void add_texture(std::vector<Recipe>& out);
void add_utility(std::vector<Recipe>& out);

// Returns a new vector on each call. The recipes keep the order each add function pushes them in,
// and no sorting happens here.
inline std::vector<Recipe> recipes() {
    std::vector<Recipe> out;
    add_bass(out);
    add_bell(out);
    add_brass(out);
    add_ensemble(out);
    add_keys(out);
    add_lead(out);
    add_pad(out);
    add_pluck(out);
    add_texture(out);
    add_utility(out);
    return out;
}

}  // namespace ostrel::factory
