/*
 * Fills the dialog and, on Send, turns its fields into one datagram handed to the channel.
 * onInit() must run first, because it stores the view that the other handlers use. send() finds
 * the address, opens the socket, sends and closes; a failed lookup, open or send shows a message
 * box and leaves the count and the fields as they were.
 */
#include "wmsgpost/send_dialog.h"

#include "common/dotted.h"
#include "wmsgpost/priority.h"
#include "wmsgpost/resource.h"

namespace wmsgpost {

const char kProgramName[] = "wmsgpost";
const char kSocketsInitFailed[] = "Windows sockets initialization failed.";
const char kUnknownHost[] = "ERROR: Unknown 'Send To' host or IP address value specified.";
const char kCannotMakeSocket[] = "ERROR: Cannot make socket.\n";
const char kCannotSend[] = "ERROR: Cannot send message.";

namespace {

const char kStartFacility[] = "User";
const char kStartSeverity[] = "Info";
const char kEllipsis[] = "...";

// The address of a strict dotted quad. Not inet_addr: it cannot tell
// 255.255.255.255 from its error value.
std::uint32_t quadAddress(const std::string& quad) {
  std::uint32_t address = 0;
  std::uint32_t group = 0;
  for (char c : quad) {
    if (c == '.') {
      address = (address << 8) | group;
      group = 0;
    } else {
      group = group * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return (address << 8) | group;
}

}  // namespace

void SendDialog::onInit(platform::DialogView& view) {
  view_ = &view;
  view.fillList(IDC_FACILITY, facilityItems());
  view.fillList(IDC_SEVERITY, severityItems());
  view.selectListItem(IDC_FACILITY, kStartFacility);
  view.selectListItem(IDC_SEVERITY, kStartSeverity);
  view.setText(IDC_SEND_TO, defaultDestination_);
  view.setText(IDC_MESSAGE, "");
  // The template's "Messages sent: 0" gives way to an empty line at once.
  view.setText(IDC_LAST_MESSAGE, "");
}

void SendDialog::onControl(int control, platform::ControlEvent event) {
  if (control == IDC_SEND && event == platform::ControlEvent::Clicked) send();
}

void SendDialog::onCancel() { view_->endDialog(kDialogCancelled); }

void SendDialog::send() {
  platform::DialogView& view = *view_;
  std::string destination = view.text(IDC_SEND_TO, kDestinationChars);
  std::string facility = view.text(IDC_FACILITY, kFacilityChars);
  std::string severity = view.text(IDC_SEVERITY, kSeverityChars);
  std::string message = view.text(IDC_MESSAGE, kMessageChars);
  if (message.empty()) return;

  // An empty destination sends nothing and is no error: the message still
  // counts as sent.
  if (!destination.empty()) {
    std::uint32_t address = 0;
    if (common::isStrictDottedQuad(destination)) {
      address = quadAddress(destination);
    } else if (!channel_.lookupHost(destination, &address)) {
      view.messageBox(kUnknownHost, kProgramName);
      return;
    }
    if (!channel_.open()) {
      view.messageBox(kCannotMakeSocket, kProgramName);
      return;
    }
    // Severity fills the low three bits: User (1) and Info (6) give 8 + 6 = 14, so the datagram
    // starts with "<14>".
    int priority = (facilityNumber(facility) << 3) | severityNumber(severity);
    // The text and its terminating zero byte make one datagram.
    std::string datagram = "<" + std::to_string(priority) + ">" + message;
    datagram.push_back('\0');
    int sent = channel_.sendTo(address, kSyslogPort, datagram);
    // Closed before the result is checked, so a failed send leaves no socket open either.
    channel_.close();
    if (sent < 0 || static_cast<std::size_t>(sent) != datagram.size()) {
      view.messageBox(kCannotSend, kProgramName);
      return;
    }
  }

  // Shortened only after the send, so the datagram carried the full text. A message of 79
  // characters stays whole; one of 80 becomes 77 plus the three dots.
  if (message.size() >= kLongMessage) message = message.substr(0, kShownChars) + kEllipsis;
  ++sent_;
  view.setText(IDC_MESSAGE, message);
  view.setText(IDC_LAST_MESSAGE, "Message #" + std::to_string(sent_) + ":  " + message);
}

}  // namespace wmsgpost
