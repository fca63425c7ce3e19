// The chunks of joints ("Join"), nails ("Nail") and bones ("Bone"), and the
// relinking of skeletons after a load.
#pragma once

#include "core/base/node.h"

// Fills the serialize slots of the joint, nail and bone classes.
void ikInstallSerializers(NodeClassRecord* joint, NodeClassRecord* nail, NodeClassRecord* bone);
// After an object or a scene was read: every joint's component gets a nail
// (the ones it had, or one new one), and a joint at the top of a scene is
// put into the hierarchy it joins.
void ikRelinkAfterLoad(void* root);
