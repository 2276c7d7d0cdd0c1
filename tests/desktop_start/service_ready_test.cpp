/*
 * Tests the thread that looks for the ready line in the service's output, the wait for the address
 * it finds, and the thread that just drains a pipe. The test writes bytes into a fake pipe, the
 * reader joins them into lines and sends an address through the channel, and the test receives it
 * at the other end. After the first address the reader goes on reading, so that a service which
 * keeps printing does not block on a full pipe. It stops when the writer closes, or at invalid
 * UTF-8 that comes before an address.
 */
#include "desktop/service_ready.h"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_pipe.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using fakes::FakePipe;

// Runs the reader over a pipe the test writes into; the reader ends when the writer closes.
struct ReaderRun {
  FakePipe pipe;
  std::unique_ptr<platform::ByteWriter> service_side = pipe.writer();
  ReadyChannel channel = make_ready_channel();
  // Members are initialised in the order declared, so this thread must stay below the pipe and the
  // channel it takes its ends from.
  std::thread reader{service_ready_reader_thread, std::move(channel.sender), pipe.reader()};

  // The writer has to close first: the reader waits for the end of its input, and joining it
  // earlier would hang. Leaving the join out would terminate the program, as a std::thread may not
  // be destroyed while joinable.
  ~ReaderRun() {
    service_side.reset();
    reader.join();
  }
  void write(std::string_view bytes) { ASSERT_TRUE(fakes::write_text(*service_side, bytes)); }
  std::expected<std::string, ReadyWaitFailure> next(std::chrono::milliseconds limit = 5s) {
    return channel.receiver.receive(limit);
  }
};

TEST(ServiceReadyReader, FindsTheAddressWhateverTheLineEnd) {
  struct Case {
    std::string output;
    std::string address;
  } cases[] = {
      {"TARNWEY_DESKTOP_READY http://127.0.0.1:50123\r\n", "http://127.0.0.1:50123"},
      {"TARNWEY_DESKTOP_READY http://127.0.0.1:50123\n", "http://127.0.0.1:50123"},
      {"starting\nTARNWEY_DESKTOP_READY http://127.0.0.1:50124\n", "http://127.0.0.1:50124"},
      {"TARNWEY_DESKTOP_READY \n", ""},                                  // empty: left to the address check
      {"TARNWEY_DESKTOP_READY  padded \n", " padded "},                   // the rest, untrimmed
      {"TARNWEY_DESKTOP_READY http://127.0.0.1:50125", "http://127.0.0.1:50125"},  // end of output ends the line
  };
  for (const auto& c : cases) {
    ReaderRun run;
    run.write(c.output);
    // A last line without a newline is complete only when the output ends. The other cases must be
    // found while the pipe is still open.
    if (!c.output.ends_with('\n')) run.service_side.reset();
    auto address = run.next();
    ASSERT_TRUE(address) << c.output;
    EXPECT_EQ(*address, c.address) << c.output;
  }
}

TEST(ServiceReadyReader, LinesThatOnlyLookLikeTheReadyLineAreIgnored) {
  ReaderRun run;
  // Three near misses: no space after the word, the address joined straight to it, and a leading
  // space with lower case.
  run.write("TARNWEY_DESKTOP_READY\nTARNWEY_DESKTOP_READYhttp://127.0.0.1:50123\n tarnwey_desktop_ready x\n");
  EXPECT_EQ(run.next(50ms).error(), ReadyWaitFailure::timed_out);
  // Shows that the silence above came from ignoring those lines and not from a reader that had
  // stopped.
  run.write("TARNWEY_DESKTOP_READY http://127.0.0.1:50123\n");
  EXPECT_EQ(run.next().value(), "http://127.0.0.1:50123");
}

TEST(ServiceReadyReader, ALineSplitAcrossReadsIsJoined) {
  ReaderRun run;
  run.write("TARNWEY_DESK");
  run.write("TOP_READY http://127.0.0.1:");
  // The line end itself is split here, so the carriage return must be held back until the newline
  // tells that it belongs to it.
  run.write("50123\r");
  run.write("\n");
  EXPECT_EQ(run.next().value(), "http://127.0.0.1:50123");
}

TEST(ServiceReadyReader, TheFirstAddressComesFirstAndLaterOnesAreDroppedOnceTheReceiverGoes) {
  FakePipe pipe;
  auto service_side = pipe.writer();
  auto channel = make_ready_channel();
  std::thread reader(service_ready_reader_thread, std::move(channel.sender), pipe.reader());
  ASSERT_TRUE(fakes::write_text(*service_side, "TARNWEY_DESKTOP_READY http://127.0.0.1:50001\n"
                                               "TARNWEY_DESKTOP_READY http://127.0.0.1:50002\n"));
  EXPECT_EQ(channel.receiver.receive(5s).value(), "http://127.0.0.1:50001");
  { auto released = std::move(channel.receiver); }
  // The reader keeps going without anyone to send to.
  ASSERT_TRUE(fakes::write_text(*service_side, "TARNWEY_DESKTOP_READY http://127.0.0.1:50003\nmore\n"));
  // Waits until the bytes have been read; without it the next check could pass before the reader
  // had met them.
  EXPECT_TRUE(pipe.wait_drained(5s));
  EXPECT_FALSE(pipe.reader_closed());
  service_side.reset();
  reader.join();
  EXPECT_TRUE(pipe.reader_closed());
}

TEST(ServiceReadyReader, InvalidUtf8BeforeTheReadyLineStopsTheReaderAtOnce) {
  ReaderRun run;
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8.
  run.write("f\xff\xfe\n");
  EXPECT_EQ(run.next().error(), ReadyWaitFailure::reader_stopped);
  EXPECT_TRUE(run.pipe.reader_closed());
}

TEST(ServiceReadyReader, InvalidUtf8AfterTheReadyLineIsDroppedAndDrainingGoesOn) {
  ReaderRun run;
  run.write("TARNWEY_DESKTOP_READY http://127.0.0.1:50123\n");
  ASSERT_TRUE(run.next());
  run.write("f\xff\xfe\n");
  // 256 KiB, four times what a Linux pipe holds by default.
  const std::string bulk(256 * 1024, 'o');
  run.write(bulk + "\n");
  EXPECT_TRUE(run.pipe.wait_drained(5s));
  EXPECT_FALSE(run.pipe.reader_closed());
}

TEST(ServiceReadyReader, AnOverlongLineIsDroppedWholeAndReadingGoesOn) {
  ReaderRun run;
  // Just over the limit, with a ready prefix: it must not count, nor its tail become a line.
  std::string overlong = std::string(ready_prefix) + std::string(longest_service_line, 'x');
  // No newline stands before this second prefix, so it belongs to the same line. A reader that
  // emptied its full buffer and began afresh would report port 50999.
  overlong += "TARNWEY_DESKTOP_READY http://127.0.0.1:50999\n";
  run.write(overlong);
  run.write("TARNWEY_DESKTOP_READY http://127.0.0.1:50123\n");
  EXPECT_EQ(run.next().value(), "http://127.0.0.1:50123");
}

TEST(ServiceReadyReader, ALineAtTheLimitStillCounts) {
  ReaderRun run;
  const std::string address = "http://" + std::string(longest_service_line - ready_prefix.size() - 7, 'a');
  run.write(std::string(ready_prefix) + address + "\n");
  EXPECT_EQ(run.next().value(), address);
}

TEST(ServiceReadyWait, FailsWithTheStartTextWhenTheOutputEndsOrTimeRunsOut) {
  {
    ReaderRun run;
    // The closed output must end the wait long before the 30 s. The second block keeps the output
    // open, so there the limit ends it, with the same text.
    run.service_side.reset();
    auto address = wait_for_ready_address(run.channel.receiver, 30s);
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error(), service_did_not_start);
  }
  {
    ReaderRun run;
    auto address = wait_for_ready_address(run.channel.receiver, 20ms);
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error(), service_did_not_start);
  }
}

TEST(ServicePipeDrain, ReadsUntilTheEndAndClosesThePipe) {
  FakePipe pipe;
  auto service_side = pipe.writer();
  std::thread drain(service_pipe_drain_thread, pipe.reader());
  ASSERT_TRUE(fakes::write_text(*service_side, std::string(100000, 'e')));
  EXPECT_TRUE(pipe.wait_drained(5s));
  service_side.reset();
  drain.join();
  EXPECT_TRUE(pipe.reader_closed());
}

}  // namespace
}  // namespace tarnwey
