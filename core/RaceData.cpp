#include "core/RaceData.h"

void RacerData::fieldsRead(engine::FieldCheck& check) {
    // The avatar record keeps its pictures as plain text, so check them here like any picture field.
    for (const std::string* picture : {&avatar.avatar, &avatar.photo, &avatar.flag})
        if (!picture->empty() && !engine::Resources::exists(*picture))
            check.fail("avatar", "resource '" + *picture + "' does not exist");
}
