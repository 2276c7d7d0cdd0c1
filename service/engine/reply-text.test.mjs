import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { quotedTopic, replyFor, restOfReply } from './reply-text.mjs';

describe('the quoted request', () => {
  test('a short first line is quoted whole', () => {
    assert.equal(quotedTopic('\n  整理本周的周报  \n并列出风险'), '整理本周的周报');
    assert.match(replyFor('整理周报'), /^收到：「整理周报」。/);
  });

  const cases = [
    {
      name: 'Chinese, cut after the last phrase end',
      request: `${'整理本周的周报'.repeat(5)}，${'并列出三个最大的风险'.repeat(4)}`,
      expected: `${'整理本周的周报'.repeat(5)}…`,
    },
    {
      name: 'English, cut at the last space',
      request: 'Please tidy the release checklist and then write a short summary of every open risk for the team',
      expected: 'Please tidy the release checklist and then write a short…',
    },
    {
      name: 'no phrase end: cut at the limit, never inside a character',
      request: '😀'.repeat(80),
      expected: `${'😀'.repeat(59)}…`,
    },
  ];
  for (const { name, request, expected } of cases) {
    test(`a long first line is shortened and marked: ${name}`, () => {
      const topic = quotedTopic(request);
      assert.equal(topic, expected);
      assert.ok([...topic].length <= 60);
      assert.ok(replyFor(request).startsWith(`收到：「${expected}」`));
    });
  }
});

describe('a reply held on a question', () => {
  const prompt = '把新的 API 文档发布出去';
  const heardNow = [{ question: 'API 文档发布到哪里？', answer: '项目 Wiki' }];
  const whole = replyFor(prompt);
  const cases = [
    { name: 'before the place where answers are quoted, quotes them there', sent: '收到', expected: replyFor(prompt, heardNow) },
    {
      name: 'past that place, goes on as it was and quotes them at its end',
      sent: whole.slice(0, 40),
      expected: `${whole}\n\n按你的回答继续：\n- API 文档发布到哪里？ 回答：「项目 Wiki」`,
    },
  ];
  for (const { name, sent, expected } of cases) {
    test(name, () => {
      assert.equal(sent + restOfReply({ prompt, sent, unsent: whole.slice(sent.length), heard: [], heardNow }), expected);
    });
  }
});
