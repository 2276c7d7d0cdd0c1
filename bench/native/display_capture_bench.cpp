// The screen as a person sees it, for the start-up benchmark: grabs the whole X display at a fixed
// interval and appends each frame, scaled down, to a file with the wall-clock moment it was taken,
// until its standard input closes. A fixed schedule on one connection, not one program started per
// frame, so a loaded machine delays a frame rather than the whole series drifting.
//
//   display_capture_bench <frames file> [interval ms = 50] [scale = 4]
//
// Each frame: epoch milliseconds (int64, little-endian), width and height (uint32 each), then
// width*height RGB bytes, every scale-th pixel of every scale-th row.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::int64_t epoch_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits up to `ms` for standard input to close (or send anything); true when it did.
bool told_to_stop(int ms) {
  pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  const int ready = poll(&input, 1, ms < 0 ? 0 : ms);
  return ready > 0 || (ready < 0 && errno != EINTR);
}

// The root window's pixels through shared memory: no copy of the whole screen through the
// display's socket for each frame.
class SharedImage {
 public:
  SharedImage(Display* display, const XWindowAttributes& root) : display_(display) {
    image_ = XShmCreateImage(display, root.visual, static_cast<unsigned>(root.depth), ZPixmap, nullptr, &segment_,
                             static_cast<unsigned>(root.width), static_cast<unsigned>(root.height));
    if (!image_) return;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    // Marked for removal at once: the segment goes with the last process that detaches it.
    attached_ = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_);
    XSync(display, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ~SharedImage() {
    if (attached_) XShmDetach(display_, &segment_);
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  /** The screen now, or null when the grab failed. */
  XImage* grab(Window root) { return attached_ && XShmGetImage(display_, root, image_, 0, 0, AllPlanes) ? image_ : nullptr; }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

// The channel's bits and shift in a pixel, so that any 24- or 32-bit visual reads right.
struct Channel {
  unsigned long mask;
  int shift;
  explicit Channel(unsigned long m) : mask(m), shift(0) {
    while (m != 0 && (m & 1UL) == 0) {
      m >>= 1;
      ++shift;
    }
  }
  unsigned char of(unsigned long pixel) const { return static_cast<unsigned char>((pixel & mask) >> shift); }
};

// Appends a frame to `out` every `interval_ms` until standard input closes.
int capture(Display* display, std::FILE* out, int interval_ms, int scale) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  const auto width = static_cast<std::uint32_t>(attributes.width / scale);
  const auto height = static_cast<std::uint32_t>(attributes.height / scale);
  std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height * 3);
  if (!XShmQueryExtension(display)) {
    std::fprintf(stderr, "display_capture_bench: the display has no shared-memory images\n");
    return 1;
  }
  SharedImage shared(display, attributes);
  std::fprintf(stdout, "capturing\n");
  std::fflush(stdout);

  std::int64_t next = epoch_ms();
  for (;;) {
    XImage* image = shared.grab(root);
    const std::int64_t taken = epoch_ms();
    if (image) {
      const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
      std::size_t at = 0;
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          const unsigned long pixel = XGetPixel(image, static_cast<int>(x) * scale, static_cast<int>(y) * scale);
          frame[at++] = red.of(pixel);
          frame[at++] = green.of(pixel);
          frame[at++] = blue.of(pixel);
        }
      }
      std::fwrite(&taken, sizeof taken, 1, out);
      std::fwrite(&width, sizeof width, 1, out);
      std::fwrite(&height, sizeof height, 1, out);
      std::fwrite(frame.data(), 1, frame.size(), out);
      std::fflush(out);
    }
    // The next slot of the schedule; slots already missed are skipped, not made up.
    next += interval_ms;
    const std::int64_t now = epoch_ms();
    while (next <= now) next += interval_ms;
    if (told_to_stop(static_cast<int>(next - now))) break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: display_capture_bench <frames file> [interval ms] [scale]\n");
    return 2;
  }
  const int interval_ms = argc > 2 ? std::atoi(argv[2]) : 50;
  const int scale = argc > 3 ? std::atoi(argv[3]) : 4;
  if (interval_ms <= 0 || scale <= 0) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "display_capture_bench: no display\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const int status = capture(display, out, interval_ms, scale);
  std::fclose(out);
  XCloseDisplay(display);
  return status;
}
