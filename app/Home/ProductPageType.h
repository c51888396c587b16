#pragma once

// What the works list is opened for: managing the works, or choosing one for the library or
// for the separation page.
enum class ProductPageType
{
    Manage = 0,
    Select = 1,
    Separator = 2,
};
