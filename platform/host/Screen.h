#pragma once
// The size in pixels of what the program draws on: the program sets it from its device; 1080 x 1920
// (the design size) until then. Main thread only.
namespace Host {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    inline static int width_ = 1080;
    inline static int height_ = 1920;
};

}  // namespace Host
