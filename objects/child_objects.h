// The child objects of a designed object: the objects its members hold,
// picked by their class, as a report's rendering collects its queries.
#pragma once

#include <string>
#include <vector>

class ISupports;

// The objects held by the members of `object` whose script class is
// `className` (compared without regard to case), in member order, each
// once; no references are added.
std::vector<ISupports *> CollectChildObjectsByClass(ISupports *object, const std::string &className);
