// A base for the classes that own something (a handle, a buffer, a window
// tree) and so may be neither copied nor moved: the derived class gets no
// copy and, having no move of its own, no move either.
#pragma once

struct NonCopyable {
    NonCopyable(const NonCopyable &) = delete;
    NonCopyable &operator=(const NonCopyable &) = delete;

  protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};
