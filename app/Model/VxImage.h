#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A cover picture: either a named picture of the app's resources or encoded image bytes
// (PNG, as archives store them).
class VxImage
{
public:
    static std::shared_ptr<VxImage> named(std::string name)
    {
        auto image = std::make_shared<VxImage>();
        image->name = std::move(name);
        return image;
    }
    static std::shared_ptr<VxImage> withData(std::vector<uint8_t> bytes)
    {
        auto image = std::make_shared<VxImage>();
        image->data = std::move(bytes);
        return image;
    }

    std::string name;          // resource picture name; empty when the image is data
    std::vector<uint8_t> data; // encoded bytes; empty for a named picture
};
