// The send dialog's logic: the lists and starting values, and Send, which
// turns the four fields into one syslog datagram to port 514 and shows the
// last message sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "wmsgpost/send_channel.h"

namespace wmsgpost {

// The destination port is not configurable: the program sends to the
// standard syslog port.
constexpr std::uint16_t kSyslogPort = 514;

// How much of each field Send reads.
constexpr std::size_t kDestinationChars = 99;
constexpr std::size_t kFacilityChars = 99;
constexpr std::size_t kSeverityChars = 99;
constexpr std::size_t kMessageChars = 1199;
// A message of kLongMessage characters or more is shown as its first
// kShownChars characters and "...".
constexpr std::size_t kLongMessage = 80;
constexpr std::size_t kShownChars = 77;

// The caption of the program's message boxes.
extern const char kProgramName[];
extern const char kSocketsInitFailed[];
extern const char kUnknownHost[];
extern const char kCannotMakeSocket[];
extern const char kCannotSend[];

// What Escape and the close box end the dialog with.
constexpr int kDialogCancelled = 2;

class SendDialog : public platform::DialogController {
 public:
  SendDialog(SendChannel& channel, std::string defaultDestination)
      : channel_(channel), defaultDestination_(std::move(defaultDestination)) {}

  void onInit(platform::DialogView& view) override;
  void onControl(int control, platform::ControlEvent event) override;
  // Enter reaches Send as the default button's click; IDOK alone (no
  // default button enabled) sends too, since this dialog has no OK.
  void onOk() override { send(); }
  void onCancel() override;

  int messagesSent() const { return sent_; }

 private:
  void send();

  SendChannel& channel_;
  std::string defaultDestination_;
  platform::DialogView* view_ = nullptr;
  int sent_ = 0;
};

}  // namespace wmsgpost
