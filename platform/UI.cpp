#include "platform/UI.h"

#include "platform/Render.h"

namespace engine {
VANTORIA_REGISTER_COMPONENT(RectTransform);
VANTORIA_REGISTER_COMPONENT(LayoutElement);
VANTORIA_REGISTER_COMPONENT(Canvas);
VANTORIA_REGISTER_COMPONENT(CanvasGroup);
VANTORIA_REGISTER_COMPONENT(Text);
VANTORIA_REGISTER_COMPONENT(Image);
VANTORIA_REGISTER_COMPONENT(Shadow);
VANTORIA_REGISTER_COMPONENT(TextMesh);
VANTORIA_REGISTER_COMPONENT(RawImage);
VANTORIA_REGISTER_COMPONENT(SpriteRenderer);
VANTORIA_REGISTER_COMPONENT(Button);
VANTORIA_REGISTER_COMPONENT(Toggle);
VANTORIA_REGISTER_COMPONENT(Slider);

void Image::readFields(FieldReader& r) {
    r.read("sprite", sprite);
    r.read("color", color);
    r.read("fillAmount", fillAmount);
    Material::readField(r, "material", material);
}

}  // namespace engine
