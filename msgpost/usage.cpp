/*
 * Builds the two help texts as whole strings and prints nothing itself; runMsgpost prints the
 * banner alone for "-v", and the usage when arguments are missing or too many.
 */
#include "msgpost/usage.h"

#include "common/build_date.h"


namespace msgpost {

std::string bannerText() {
  // The first literal is made a std::string because two literals cannot be added with +; the
  // literals that follow one another without + are joined by the compiler.
  return std::string("\nSend a Syslog Message To A Syslog Receiver.\n") +
         "Vormetta Windows Agent Suite - command-line syslog sender.\n"
         "Part of the Vormetta log-management product.\n" +
         "Build Date: " + common::kBuildDate + "\n\n";
}

std::string usageText() {
  // The banner ends in a blank line, so the syntax lines start directly after it.
  return bannerText() +
         "msgpost host \"message\" [ severity [ facility ] ]\n"
         "msgpost host -stdin [ severity [ facility ] ]\n"
         "\n"
         "The optional 'severity' is 0 to 7, as follows:\n"
         "\n"
         "( 0) = emergency ( 1) = alert     ( 2) = critical  ( 3) = error\n"
         "( 4) = warning   ( 5) = notice    ( 6) = info      ( 7) = debug\n"
         "\n"
         "The optional 'facility' is 0 to 23, as follows:.\n"
         "\n"
         "( 0) = kernel    ( 1) = user      ( 2) = mail      ( 3) = system\n"
         "( 4) = security  ( 5) = internal  ( 6) = printer   ( 7) = news\n"
         "( 8) = network   ( 9) = lock      (10) = auth      (11) = ftp\n"
         "(12) = ntp       (13) = audit     (14) = alert     (15) = clock\n"
         "(16) = local0    (17) = local1    (18) = local2    (19) = local3\n"
         "(20) = local4    (21) = local5    (22) = local6    (23) = local7\n"
         "\n"
         "See RFC 3164 for additional notes.\n\n";
}

}  // namespace msgpost
