#pragma once

#include <string>

// Listener of the new-playlist dialog: the confirmed name, as typed.
class NewPlayListDelegate
{
public:
    virtual ~NewPlayListDelegate() = default;
    virtual void newPlayListCreated(const std::string& name) = 0;
};
