-- A session or a series marked as excluded (a cat on the keyboard) is kept and
-- exported with its mark, and left out of the charts, the counts and the
-- measures. A series knows its session, and an answer the series it was played
-- in: the answers of its mode and session since the series before it (those kept
-- before are linked so too). Settings of the history (the participant's label).
ALTER TABLE session ADD COLUMN excluded INTEGER NOT NULL DEFAULT 0;
ALTER TABLE series ADD COLUMN session INTEGER REFERENCES session (id);
ALTER TABLE series ADD COLUMN excluded INTEGER NOT NULL DEFAULT 0;
ALTER TABLE answer ADD COLUMN series INTEGER REFERENCES series (id);
CREATE INDEX answer_by_time ON answer (mode, utc_ms);
UPDATE series SET session = (SELECT a.session FROM answer a WHERE a.mode = series.mode AND
  a.verdict = 'reaction' AND a.utc_ms = series.utc_ms ORDER BY a.id DESC LIMIT 1);
DROP INDEX answer_by_time;
CREATE INDEX series_by_session ON series (session, mode, utc_ms);
UPDATE answer SET series = (SELECT s.id FROM series s WHERE s.mode = answer.mode AND
  s.session IS answer.session AND s.utc_ms >= answer.utc_ms ORDER BY s.utc_ms, s.id LIMIT 1);
CREATE INDEX answer_by_series ON answer (series);
-- the answers no series has taken yet, found by the next series at once
CREATE INDEX answer_unlinked ON answer (session, mode) WHERE series IS NULL;
DROP TRIGGER answer_counted;
CREATE TRIGGER answer_counted AFTER INSERT ON answer
  WHEN coalesce((SELECT excluded FROM session WHERE id = new.session), 0) = 0 BEGIN
  INSERT INTO answer_count VALUES (new.mode, new.verdict, new.utc_ms / 86400000,
                                   coalesce(new.shown_ms / 10, -1), 1)
  ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TABLE setting (name TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
