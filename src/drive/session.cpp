/*
 * Decodes a single telegram's answer into the fields the single-telegram page shows; the answer
 * always counts as answered.
 */
#include "drive/session.h"

#include "base/drive_rules.h"
#include "link/exchange.h"
#include "link/telegram.h"

namespace vesk {

SingleAnswer DecodeSingleAnswer(const ExchangeResult& r) {
  SingleAnswer a;
  a.answered = true;
  // Byte 3 alone decides the kind of answer: a text answer fills only the text, and any other
  // answer fills only the value.
  a.isText = r.answer[3] >= kFirstTextAnswerByte;
  if (a.isText) a.text = r.text();
  else a.value = r.value();
  a.number = TelegramParam(r.answer.data());
  a.index = r.answer[6];
  const int code = r.code();
  a.result = code == kAnswerValueWritten ? SingleAnswer::ValueWritten
             : code == kAnswerText       ? SingleAnswer::TextReceived
                                         : SingleAnswer::ValueRead;
  return a;
}

}  // namespace vesk
