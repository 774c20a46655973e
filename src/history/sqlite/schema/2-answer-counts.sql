-- The answers counted by mode, verdict, UTC day and 10-ms bucket of the shown
-- time (-1 without one), kept up by a trigger: the History window reads these
-- few rows, whatever the size of the history
CREATE TABLE answer_count (
  mode TEXT NOT NULL,
  verdict TEXT NOT NULL,
  day INTEGER NOT NULL,
  bucket INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (mode, verdict, day, bucket)) WITHOUT ROWID;
INSERT INTO answer_count SELECT mode, verdict, utc_ms / 86400000, coalesce(shown_ms / 10, -1), count(*)
  FROM answer GROUP BY 1, 2, 3, 4;
CREATE TRIGGER answer_counted AFTER INSERT ON answer BEGIN
  INSERT INTO answer_count VALUES (new.mode, new.verdict, new.utc_ms / 86400000,
                                   coalesce(new.shown_ms / 10, -1), 1)
  ON CONFLICT DO UPDATE SET n = n + 1;
END;
