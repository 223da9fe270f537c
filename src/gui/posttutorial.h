// The window shown after a tutorial.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class PostTutorial
{
  public:
    explicit PostTutorial(gcn::Container *top);
    ~PostTutorial();
    PostTutorial(const PostTutorial &) = delete;
    PostTutorial &operator=(const PostTutorial &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
};
